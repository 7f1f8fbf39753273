import type { RouteRecordRaw } from 'vue-router';

// Routes whose screens belong to the core. Features add theirs from features/<name>/routes.ts.
export const coreRoutes: RouteRecordRaw[] = [
  { path: '/', redirect: '/splash' },
  {
    path: '/splash',
    name: 'Splash',
    component: () => import('./screens/Splash.vue'),
    meta: { requiresAuth: true },
  },
];
