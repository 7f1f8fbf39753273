// The translation layer: one test message per language; every screen text is English.
import { ref, type App } from 'vue';

export const LANGUAGES = ['de', 'en', 'es', 'fr', 'pt', 'ru'] as const;

const messages: Record<string, Record<string, string>> = {
  auto: { test: 'Test message' },
  en: { test: 'Test message' },
  de: { test: 'Testnachricht' },
  es: { test: 'Mensaje de prueba' },
  fr: { test: 'Message de test' },
  pt: { test: 'Mensagem de teste' },
  ru: { test: 'Тестовое сообщение' },
};

export const locale = ref('auto');

export function setLocale(language: string): void {
  locale.value = language in messages ? language : 'auto';
}

export function t(key: string): string {
  return messages[locale.value]?.[key] ?? messages.en[key] ?? key;
}

export const i18n = {
  install(app: App): void {
    app.config.globalProperties.$t = t;
  },
};
