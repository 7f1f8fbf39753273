import { describe, expect, it } from 'vitest';
import { getUserField, setUserField } from '../store';
import { DEMO_USERS, expireAccess, signIn } from '../testing/platform';
import { usePlatformTest } from '../testing/session';
import { getAccountInfo } from './account';
import { publicAPI, send } from '.';

const output = usePlatformTest();

const STARTED = '🔐 tokensRefresh() started';
const WAITING = '🔐 tokensRefresh() Token already refreshing. Waiting for 500ms and trying again';
const REPEATED = 'api - generalAPI() originalRequest is going to be repeated';

/** Times at which a refresh went ahead: a "started" line not answered at once by the waiting line. */
function refreshStarts(): number[] {
  const lines = output.entries;
  return lines
    .filter((entry, i) => entry.value === STARTED && lines[i + 1]?.value !== WAITING)
    .map((entry) => entry.at);
}

describe('a 401 on an authenticated request', () => {
  it('refreshes the pair once and repeats the request with the new access token', async () => {
    const old = await signIn();
    await expireAccess(DEMO_USERS.alice.username);
    output.entries.length = 0;

    const answer = await getAccountInfo();
    expect(answer?.status).toBe(200);
    const stored = await getUserField<string>('access_token');
    expect(stored).not.toBe(old.access);
    expect(await getUserField('refresh_token')).not.toBe(old.refresh);
    expect(answer?.config.headers.Authorization).toBe(`Bearer ${stored}`);
    expect(refreshStarts()).toHaveLength(1);
    expect(output.withMessage(REPEATED)).toHaveLength(1);
  });

  it('of two requests at once gives two refreshes one after the other, at least 500 ms apart', async () => {
    const old = await signIn();
    await expireAccess(DEMO_USERS.alice.username);
    output.entries.length = 0;

    const answers = await Promise.all([getAccountInfo(), getAccountInfo()]);
    expect(answers.map((answer) => answer?.status)).toEqual([200, 200]);
    const starts = refreshStarts();
    expect(starts).toHaveLength(2);
    // 1 ms of slack for the timer clock's granularity.
    expect(starts[1] - starts[0]).toBeGreaterThanOrEqual(499);
    expect(output.withMessage(WAITING).length).toBeGreaterThanOrEqual(1);
    expect(output.withMessage(REPEATED)).toHaveLength(2);

    const sent = answers.map((answer) => answer?.config.headers.Authorization);
    expect(sent).not.toContain(`Bearer ${old.access}`);
    expect(sent).toContain(`Bearer ${await getUserField('access_token')}`);
  });

  it('with a failing refresh keeps the stored tokens and hands the repeated request\'s 401 to the caller', async () => {
    const old = await signIn();
    await setUserField('refresh_token', 'no-such-refresh-token');
    await expireAccess(DEMO_USERS.alice.username);
    output.entries.length = 0;

    await expect(getAccountInfo()).rejects.toMatchObject({ response: { status: 401 } });
    expect(await getUserField('access_token')).toBe(old.access);
    expect(await getUserField('refresh_token')).toBe('no-such-refresh-token');
    expect(output.withLabel('🔐 tokensRefresh() error: Impossible to refresh token.')).toHaveLength(1);
    expect(output.withMessage('🔐 tokensRefresh() finished')).toHaveLength(1);
    // The refresh request's own 401 started no second refresh; the request was repeated once.
    expect(output.withMessage(STARTED)).toHaveLength(1);
    expect(output.withMessage(REPEATED)).toHaveLength(1);
    expect(output.text()).not.toContain('no-such-refresh-token');
    expect(output.text()).not.toContain(old.access);
  });
});

describe('a 401 on the unauthenticated client', () => {
  it('repeats the request once, unchanged and without a refresh', async () => {
    await signIn();
    output.entries.length = 0;
    await expect(send(publicAPI(), { method: 'get', url: '/account/v1/info/' })).rejects.toMatchObject({
      response: { status: 401 },
    });
    expect(output.withMessage(REPEATED)).toHaveLength(1);
    expect(output.withMessage(STARTED)).toHaveLength(0);
  });
});
