import { createApp, type Component } from 'vue';
import { createPinia } from 'pinia';
import { IonicVue, useIonRouter } from '@ionic/vue';
import type { RouteRecordRaw } from 'vue-router';
import { openStore } from '../store';
import { initErrorReporting, log } from '../diagnostics';
import { createAppRouter } from './router';
import { eventBus, EVENT_BUS_KEY } from './eventBus';
import { i18n } from './i18n';
import { setNavigation, type IonNavManager } from './navigation';

/* Ionic's styles are bundled: the window must start without any network. */
import '@ionic/vue/css/core.css';
import '@ionic/vue/css/normalize.css';
import '@ionic/vue/css/structure.css';
import '@ionic/vue/css/typography.css';
import '@ionic/vue/css/padding.css';
import '@ionic/vue/css/float-elements.css';
import '@ionic/vue/css/text-alignment.css';
import '@ionic/vue/css/flex-utils.css';
import '@ionic/vue/css/display.css';
import '@ionic/vue/css/palettes/dark.system.css';
import '../../theme/variables.css';

declare module 'vue' {
  interface ComponentCustomProperties {
    eventBus: typeof eventBus;
    $t: (key: string) => string;
  }
}

/** Runs once per page load: store, application, router, mount. A failure leaves the page empty. */
export async function startApp(root: Component, featureRoutes: RouteRecordRaw[]): Promise<void> {
  try {
    await openStore();
    const app = createApp(root);
    app.use(createPinia());
    // Inside the desktop window the host name is "localhost" and error reporting stays off.
    initErrorReporting(app);
    const router = createAppRouter(featureRoutes);
    app.use(IonicVue);
    app.use(router);
    app.use(i18n);
    setNavigation(app.runWithContext(() => useIonRouter() as IonNavManager), router);
    await router.isReady();
    app.provide(EVENT_BUS_KEY, eventBus);
    app.config.globalProperties.eventBus = eventBus;
    app.mount('#app');
  } catch (error) {
    log(error, 'Error during app initialization:');
    console.error('Error during app initialization:', error);
  }
}
