// Exchanging the stored refresh token for a new pair. One refresh is on its way at a time; a second
// caller waits 500 ms and tries again, and then refreshes with the token the first one stored.
import { log } from '../diagnostics/logger';
import { getUserField, setUserField, UserField } from '../store';
import { refreshTokens } from './auth';

export const REFRESH_RETRY_DELAY_MS = 500;

let refreshInProgress = false;

const wait = (ms: number) => new Promise<void>((done) => setTimeout(done, ms));

export async function tokensRefresh(): Promise<void> {
  for (;;) {
    log('🔐 tokensRefresh() started');
    if (!refreshInProgress) break;
    log('🔐 tokensRefresh() Token already refreshing. Waiting for 500ms and trying again');
    await wait(REFRESH_RETRY_DELAY_MS);
  }
  refreshInProgress = true;
  try {
    const refresh = await getUserField<string>(UserField.refreshToken);
    const response = await refreshTokens(refresh ?? '');
    if (response) {
      const { access, refresh: nextRefresh } = response.data ?? {};
      // An answer without both tokens must not wipe the pair we still have.
      if (typeof access !== 'string' || !access || typeof nextRefresh !== 'string' || !nextRefresh) {
        throw new Error('token refresh answered without a token pair');
      }
      await setUserField(UserField.accessToken, access);
      await setUserField(UserField.refreshToken, nextRefresh);
    }
  } catch (error) {
    log(error, '🔐 tokensRefresh() error: Impossible to refresh token.');
    log('🔐 tokensRefresh() finished');
  } finally {
    refreshInProgress = false;
  }
}

export function isRefreshInProgress(): boolean {
  return refreshInProgress;
}
