/// <reference types="vite/client" />
declare const __BUILD_MODE__: 'production' | 'local';
declare module '*.vue' {
  import type { DefineComponent } from 'vue';
  const component: DefineComponent<object, object, unknown>;
  export default component;
}
