// What every successful sign-in path does: keep the token pair, load the profile summary, and hand
// over to the push service (not on the desktop) and the root view's channels.
import { ACCOUNT_INFO_FIELDS, getAccountInfo } from '@core/api/account';
import type { TokenPair } from '@core/api/auth';
import { getUserField, setUserField, UserField } from '@core/store';
import { log } from '@core/diagnostics';
import { startRootChannels } from '@core/app';
import { useCounters } from '@core/socket';
import { PLATFORM_NAME } from './device';

/** Copies the profile summary into the user data, field by field in the documented order. */
export async function getProfileInfo(signal?: AbortSignal): Promise<void> {
  if (!(await getUserField(UserField.accessToken))) return;
  const response = await getAccountInfo(signal);
  const info = response?.data;
  log(info, 'Account - getProfileInfo() response.data:');
  if (!info) return;
  for (const field of ACCOUNT_INFO_FIELDS) await setUserField(field, info[field]);
}

/** The web-push vendor signs in by username on phones only. */
function signInToPushService(): void {
  log(`Push - login() skipped: the platform is "${PLATFORM_NAME}"`);
}

export async function completeSignIn(pair: TokenPair, signal?: AbortSignal): Promise<void> {
  await setUserField(UserField.refreshToken, pair.refresh);
  await setUserField(UserField.accessToken, pair.access);
  await getProfileInfo(signal);
  signInToPushService();
  void startRootChannels();
  // The root view fetched the badges before there was a token: fetch them now for the new session.
  void useCounters()
    .applyCounters()
    .catch((error: unknown) => log(error, 'App - getCounters() error:'));
}

/** True when the answer carries a whole token pair. */
export function isTokenPair(value: unknown): value is TokenPair {
  const pair = value as Partial<TokenPair> | null;
  return typeof pair?.access === 'string' && !!pair.access && typeof pair.refresh === 'string' && !!pair.refresh;
}
