import { getSetting, setSetting, Setting, SETTINGS_DEFAULT_TRUE, FLAG_TRUE } from '../store';
import { LANGUAGES } from './i18n';

/** The first supported language that is an exact entry of the system's list, else "auto". */
export function defaultLanguage(preferred: readonly string[]): string {
  return LANGUAGES.find((language) => preferred.includes(language)) ?? 'auto';
}

export function systemPrefersDark(): boolean {
  return globalThis.matchMedia?.('(prefers-color-scheme: dark)').matches ?? false;
}

/** Writes every start-up setting that is absent; present ones are left as the user set them. */
export async function writeStartupDefaults(
  preferredLanguages: readonly string[] = globalThis.navigator?.languages ?? [],
  prefersDark: boolean = systemPrefersDark(),
): Promise<void> {
  if (!(await getSetting(Setting.theme))) await setSetting(Setting.theme, prefersDark ? 'dark' : 'light');
  if (!(await getSetting(Setting.language))) await setSetting(Setting.language, defaultLanguage(preferredLanguages));
  for (const setting of SETTINGS_DEFAULT_TRUE) {
    if (!(await getSetting(setting))) await setSetting(setting, FLAG_TRUE);
  }
}
