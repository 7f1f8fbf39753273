import type { RouteRecordRaw } from 'vue-router';
import { config } from '../config';

declare module 'vue-router' {
  interface RouteMeta {
    /** The guard checks the session on these routes and sends the user to "/login" without one. */
    requiresAuth?: boolean;
  }
}

const auth = { requiresAuth: true };

// Routes whose screens belong to the core. Features add theirs from features/<name>/routes.ts.
export const coreRoutes: RouteRecordRaw[] = [
  { path: '/', redirect: '/splash' },
  { path: '/out', name: 'Out', component: () => import('./screens/Out.vue') },
  { path: '/splash', name: 'Splash', component: () => import('./screens/Splash.vue'), meta: auth },
  // Stands in for the timeline until the timelines feature registers its own screen here.
  { path: '/timeline', name: 'Timeline', component: () => import('./screens/Timeline.vue'), meta: auth },
  { path: '/about', name: 'About', component: () => import('./screens/About.vue'), meta: auth },
  ...(config.isProduction
    ? []
    : [{ path: '/test', name: 'Test', component: () => import('./screens/Test.vue'), meta: auth }]),
];
