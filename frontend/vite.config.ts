import { defineConfig } from 'vitest/config';
import vue from '@vitejs/plugin-vue';
import { fileURLToPath, URL } from 'node:url';

// The window's engine is Chromium 102: never emit syntax or CSS newer than that.
export default defineConfig(({ mode }) => ({
  root: fileURLToPath(new URL('.', import.meta.url)),
  base: '/',
  publicDir: 'assets',
  plugins: [vue()],
  resolve: {
    alias: {
      '@core': fileURLToPath(new URL('./core', import.meta.url)),
      '@features': fileURLToPath(new URL('./features', import.meta.url)),
    },
  },
  define: {
    __BUILD_MODE__: JSON.stringify(mode === 'production' ? 'production' : 'local'),
  },
  build: {
    outDir: fileURLToPath(new URL('../dist', import.meta.url)),
    emptyOutDir: true,
    target: ['chrome102'],
    cssTarget: ['chrome102'],
    chunkSizeWarningLimit: 1500,
    rollupOptions: {
      // Ionic's per-component modules only define custom elements: unused ones can be dropped.
      treeshake: { moduleSideEffects: (id: string) => !/@ionic[\\/]core[\\/]components[\\/]ion-/.test(id) },
    },
  },
  preview: { host: 'localhost', port: 4173, strictPort: true },
  server: { host: 'localhost', port: 5173, strictPort: true },
  test: {
    include: ['**/*.spec.ts'],
    exclude: ['**/node_modules/**'],
    environment: 'jsdom',
    setupFiles: [fileURLToPath(new URL('./test-setup.ts', import.meta.url))],
    globalSetup: [fileURLToPath(new URL('./test-global-setup.ts', import.meta.url))],
    testTimeout: 20000,
    hookTimeout: 30000,
    fileParallelism: false,
  },
}));
