import { beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { getSetting, openStore, removeAllLocalData, setSetting, Setting, SETTINGS_DEFAULT_TRUE } from '../store';
import { defaultLanguage, writeStartupDefaults } from './settingsDefaults';

describe('default language', () => {
  it.each([
    [['de-DE'], 'auto'],
    [['de-DE', 'en'], 'en'],
    [['en-US', 'en'], 'en'],
    [['ru', 'en'], 'en'],
    [['pt', 'es'], 'es'],
    [['it', 'ja'], 'auto'],
    [[], 'auto'],
  ])('takes %j as %s', (preferred, language) => {
    expect(defaultLanguage(preferred)).toBe(language);
  });
});

describe('start-up settings defaults', () => {
  beforeAll(() => openStore());
  beforeEach(() => removeAllLocalData());

  it('writes every absent setting on a first start', async () => {
    await writeStartupDefaults(['fr-FR', 'fr'], true);
    expect(await getSetting(Setting.theme)).toBe('dark');
    expect(await getSetting(Setting.language)).toBe('fr');
    for (const setting of SETTINGS_DEFAULT_TRUE) expect(await getSetting(setting)).toBe('true');
  });

  it('keeps what the user chose, "false" included', async () => {
    await setSetting(Setting.theme, 'light');
    await setSetting(Setting.language, 'ru');
    await setSetting(Setting.restoreApplicationState, 'false');
    await writeStartupDefaults(['en'], true);
    expect(await getSetting(Setting.theme)).toBe('light');
    expect(await getSetting(Setting.language)).toBe('ru');
    expect(await getSetting(Setting.restoreApplicationState)).toBe('false');
    expect(await getSetting(Setting.pushNotifications)).toBe('true');
  });
});
