import { createRouter, createWebHistory } from '@ionic/vue-router';
import type { Router, RouteRecordRaw } from 'vue-router';
import { coreRoutes } from './routes';

let appRouter: Router | undefined;

export function createAppRouter(featureRoutes: RouteRecordRaw[]): Router {
  appRouter = createRouter({
    history: createWebHistory('/'),
    routes: [...coreRoutes, ...featureRoutes],
  });
  return appRouter;
}

/** The router of this page load; screens and helpers outside components reach it here. */
export function getRouter(): Router {
  if (!appRouter) throw new Error('The router has not been created yet');
  return appRouter;
}
