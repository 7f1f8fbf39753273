import { startApp } from '@core/app/bootstrap';
import type { RouteRecordRaw } from 'vue-router';
import App from './App.vue';

// Every feature contributes its routes from its own routes.ts; the screens themselves load lazily.
const featureRouteModules = import.meta.glob<{ routes: RouteRecordRaw[] }>('./features/*/routes.ts', {
  eager: true,
});
const featureRoutes = Object.values(featureRouteModules).flatMap((module) => module.routes);

void startApp(App, featureRoutes);
