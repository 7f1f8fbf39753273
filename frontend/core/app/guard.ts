// What runs around every navigation: console clearing, the session check, restoration of the last
// screen, the location report.
import type { RouteLocationNormalized, Router } from 'vue-router';
import { clearConsoles, log } from '../diagnostics';
import {
  getSetting,
  getUserField,
  removeUserField,
  setUserField,
  showAllLocalData,
  FLAG_TRUE,
  Setting,
  UserField,
} from '../store';
import { refreshTokens, tokenValidate } from '../api/auth';
import { sendLocation } from '../api/account';
import { isCancel } from '../api';
import { setLocale } from './i18n';
import { isRestorablePath, locationReportFor } from './location';

/** Aborted before every navigation: ends the previous navigation's validation and report silently. */
let navigationController = new AbortController();

export function navigationSignal(): AbortSignal {
  return navigationController.signal;
}

function statusOf(error: unknown): number | undefined {
  return (error as { response?: { status?: number } })?.response?.status;
}

async function removeTokens(): Promise<void> {
  await removeUserField(UserField.accessToken);
  await removeUserField(UserField.refreshToken);
}

export async function validateToken(router: Router, signal: AbortSignal): Promise<void> {
  log('🔐 tokenValidate() started');
  try {
    await tokenValidate(signal);
    log('🔐 tokenValidate() access_token is valid');
  } catch (error) {
    if (isCancel(error) || signal.aborted) return;
    log('🔐 tokenValidate() access_token is NOT valid');
    if (statusOf(error) === 401) {
      log('🔐 tokenValidate() - 401! It seams that token is expired. Trying to refresh it');
      try {
        const refresh = await getUserField<string>(UserField.refreshToken);
        if (!refresh) throw new Error('No refresh token is stored');
        const pair = (await refreshTokens(refresh, signal))?.data;
        if (pair?.access && pair.refresh) {
          await setUserField(UserField.accessToken, pair.access);
          await setUserField(UserField.refreshToken, pair.refresh);
        }
      } catch (refreshError) {
        if (isCancel(refreshError) || signal.aborted) return;
        log(refreshError, '🔐 tokenValidate() error: Impossible to refresh token. Redirecting to login page:');
        await removeTokens();
        await router.replace('/out');
      }
    } else {
      log(error, '🔐 tokenValidate() Another error:');
    }
  }
  log('🔐 tokenValidate() finished');
}

async function rememberLastUrl(fullPath: string): Promise<void> {
  if ((await getSetting(Setting.restoreApplicationState)) === FLAG_TRUE) {
    if (isRestorablePath(fullPath)) await setUserField(UserField.sessionLastUrl, fullPath);
  } else if (await getUserField(UserField.sessionLastUrl)) {
    await removeUserField(UserField.sessionLastUrl);
  }
}

async function reportLocation(fullPath: string, signal: AbortSignal): Promise<void> {
  const report = locationReportFor(fullPath);
  try {
    await sendLocation(report.type, report.type_id, report.call_user, signal);
  } catch (error) {
    if (!isCancel(error)) log(error, 'router.afterEach() sendLocation error:');
  }
}

export const LOCAL_DATA_DUMP_DELAY_MS = 1500;

async function afterNavigation(router: Router, to: RouteLocationNormalized): Promise<void> {
  navigationController = new AbortController();
  const signal = navigationController.signal;
  if (to.meta.requiresAuth) {
    if (await getUserField(UserField.accessToken)) {
      void validateToken(router, signal);
    } else {
      await removeTokens();
      await router.replace('/login');
      return;
    }
  }
  await rememberLastUrl(to.fullPath);
  void reportLocation(to.fullPath, signal);
  setTimeout(() => void showAllLocalData(), LOCAL_DATA_DUMP_DELAY_MS);
}

export function installGuards(router: Router): void {
  router.beforeEach(async (to, from) => {
    clearConsoles();
    log(`🦵 router.beforeEach() Redirected from ${from.path} to ${to.path}`);
    navigationController.abort();
    const language = await getSetting<string>(Setting.language);
    if (language) setLocale(language);
    return true;
  });
  router.afterEach((to, _from, failure) => {
    if (failure) return;
    afterNavigation(router, to).catch((error: unknown) => log(error, 'router.afterEach() error:'));
  });
}
