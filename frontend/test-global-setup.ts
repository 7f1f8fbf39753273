// Starts the real local platform once for the whole front-end test run (see core/testing/platform.ts).
export { setup, teardown } from './core/testing/platform-global';
