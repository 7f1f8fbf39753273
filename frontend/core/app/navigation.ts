// Navigation helpers shared by every screen: Ionic's screen stack on top of the router's history.
import type { Router } from 'vue-router';

export type NavDirection = 'forward' | 'back' | 'root' | 'none';
export type NavAction = 'push' | 'replace' | 'pop';

/** The part of Ionic's navigation manager we use (provided app-wide by @ionic/vue-router). */
export interface IonNavManager {
  canGoBack(deep?: number): boolean;
  back(): void;
  navigate(location: string, direction?: NavDirection, action?: NavAction): void;
}

let navManager: IonNavManager | undefined;
let router: Router | undefined;

export function setNavigation(manager: IonNavManager | undefined, appRouter: Router): void {
  navManager = manager;
  router = appRouter;
}

function currentRouter(): Router {
  if (!router) throw new Error('Navigation is used before the application started');
  return router;
}

export function navigate(path: string, direction: NavDirection = 'forward', action: NavAction = 'push'): void {
  if (navManager) {
    navManager.navigate(path, direction, action);
    return;
  }
  const appRouter = currentRouter();
  void (action === 'replace' ? appRouter.replace(path) : appRouter.push(path));
}

/** "/blogs/blog/5" → "/blogs": where going back lands when there is nothing to go back to. */
export function sectionRootOf(path: string): string {
  const first = path.split(/[?#]/)[0].split('/').filter(Boolean)[0];
  return `/${first ?? ''}`;
}

export function handleGoBack(): void {
  if (navManager?.canGoBack()) {
    navManager.back();
    return;
  }
  const appRouter = currentRouter();
  const previous = appRouter.options.history.state.back;
  if (previous) {
    appRouter.back();
    return;
  }
  navigate(sectionRootOf(appRouter.currentRoute.value.path), 'root', 'replace');
}

/** The onboarding pages replace the history at each step and make the next page the new root. */
export function handleOnboardinGoTo(path: string): void {
  navigate(path, 'root', 'replace');
}
