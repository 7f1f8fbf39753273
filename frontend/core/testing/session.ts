// The hooks every test file against the local platform starts with: the store opened once, then
// before each test every client pointed at the platform with all hosts up, no local data, and the
// developer console captured (the logger would otherwise flood the test output).
import { afterEach, beforeAll, beforeEach } from 'vitest';
import { openStore, removeAllLocalData } from '../store';
import { captureConsole, type ConsoleCapture } from './console';
import { restoreHosts, usePlatformHosts } from './platform';

export interface PlatformTestOptions {
  /** Runs after the local data is cleared and before the console is captured, e.g. `signIn`. */
  prepare?: () => Promise<unknown>;
}

/** Registers the hooks; the capture it returns always reads the running test's console. */
export function usePlatformTest({ prepare }: PlatformTestOptions = {}): ConsoleCapture {
  let current: ConsoleCapture | null = null;
  const capture = (): ConsoleCapture => {
    if (!current) throw new Error('the console is captured inside a test only');
    return current;
  };

  beforeAll(async () => {
    await openStore();
  });
  beforeEach(async () => {
    usePlatformHosts();
    await restoreHosts();
    await removeAllLocalData();
    await prepare?.();
    current = captureConsole();
  });
  afterEach(() => {
    current?.restore();
    current = null;
  });

  return {
    get entries() {
      return capture().entries;
    },
    withLabel: (text) => capture().withLabel(text),
    withMessage: (text) => capture().withMessage(text),
    text: () => capture().text(),
    restore: () => capture().restore(),
  };
}
