import { createRouter, createWebHistory } from '@ionic/vue-router';
import type { Router, RouteRecordRaw } from 'vue-router';
import { coreRoutes } from './routes';
import { installGuards } from './guard';

let appRouter: Router | undefined;

/** The route table: the core's routes, then every feature's. There is no catch-all route. */
export function createAppRouter(featureRoutes: RouteRecordRaw[]): Router {
  appRouter = createRouter({
    history: createWebHistory('/'),
    routes: [...coreRoutes, ...featureRoutes],
  });
  installGuards(appRouter);
  return appRouter;
}

/** The router of this page load; helpers outside components reach it here. */
export function getRouter(): Router {
  if (!appRouter) throw new Error('The router has not been created yet');
  return appRouter;
}
