import { createApp, type Component } from 'vue';
import { createPinia } from 'pinia';
import { IonicVue } from '@ionic/vue';
import type { RouteRecordRaw } from 'vue-router';
import { createAppRouter } from './router';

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

export async function startApp(root: Component, featureRoutes: RouteRecordRaw[]): Promise<void> {
  try {
    const app = createApp(root);
    app.use(createPinia());
    const router = createAppRouter(featureRoutes);
    app.use(IonicVue);
    app.use(router);
    await router.isReady();
    app.mount('#app');
  } catch (error) {
    console.error('Error during app initialization:', error);
  }
}
