// Test helpers for the real local platform started by the global set-up (platform-global.ts):
// point the client at it, drive its control port, read sign-in codes, sign a demo user in.
import { readFile } from 'node:fs/promises';
import { inject } from 'vitest';
import { config } from '../config';
import { forgetSelectedServer } from '../api/servers';
import { loginEmail, loginEmailConfirm, type TokenPair } from '../api/auth';
import { setUserField, UserField } from '../store';
import type { PlatformInfo } from './platform-info';

export type { PlatformInfo } from './platform-info';

export function platform(): PlatformInfo {
  const info = inject('platform');
  if (!info) throw new Error('The local platform was not started (VELMORA_TEST_PLATFORM=off).');
  return info;
}

/** The general host origins in list order: 127.0.0.1, .2, .3 on the test port. */
export function platformOrigins(): string[] {
  const { hosts, port } = platform();
  return hosts.map((host) => `http://${host}:${port}`);
}

/** Points every client at the test platform and forgets any selected host. */
export function usePlatformHosts(): void {
  const origins = platformOrigins();
  config.generalHosts = origins;
  config.storageHost = origins[0];
  config.dfsHost = origins[0];
  config.resourcesHost = origins[0];
  forgetSelectedServer();
}

async function control(path: string, body?: unknown): Promise<void> {
  const response = await fetch(`http://127.0.0.1:${platform().controlPort}/control/${path}`, {
    method: 'POST',
    headers: body === undefined ? undefined : { 'Content-Type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  if (!response.ok) throw new Error(`control ${path} answered ${response.status}: ${await response.text()}`);
}

export type HostState = 'up' | 'down' | 'error' | 'health-204';

export function setHostState(address: string, state: HostState): Promise<void> {
  return control(`host/${address}/${state}`);
}

/** Every general host answers normally again. */
export async function restoreHosts(): Promise<void> {
  for (const host of platform().hosts) await setHostState(host, 'up');
}

/** Expires every access token of the user; refresh tokens stay valid. */
export function expireAccess(username: string): Promise<void> {
  return control(`expire-access/${encodeURIComponent(username)}`);
}

export function changeCounters(username: string, counters: Record<string, unknown>): Promise<void> {
  return control(`counters/${encodeURIComponent(username)}`, counters);
}

interface CodeLine {
  to: string;
  code: string;
  purpose: string;
}

async function codeLines(): Promise<CodeLine[]> {
  let text = '';
  try {
    text = await readFile(platform().codesFile, 'utf8');
  } catch {
    return [];
  }
  return text
    .split('\n')
    .filter((line) => line.trim())
    .map((line) => JSON.parse(line) as CodeLine);
}

/** Marks the codes written so far, so that `nextCode` returns only a newer one. */
export async function codesMark(): Promise<number> {
  return (await codeLines()).length;
}

/** Waits for the first code sent to `destination` after `mark`. */
export async function nextCode(destination: string, mark: number, timeoutMs = 5000): Promise<string> {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const found = (await codeLines()).slice(mark).find((line) => line.to === destination);
    if (found) return found.code;
    if (Date.now() > deadline) throw new Error(`no code for ${destination} within ${timeoutMs} ms`);
    await new Promise((done) => setTimeout(done, 50));
  }
}

export const DEMO_USERS = {
  alice: { username: 'alice', email: 'alice@velmora.local', phone: '+15550000001' },
  bob: { username: 'bob', email: 'bob@velmora.local', phone: '+15550000002' },
  carol: { username: 'carol', email: 'carol@velmora.local', phone: '+15550000003' },
} as const;

/** Signs a demo user in by e-mail code and stores the token pair as the client does. */
export async function signIn(email: string = DEMO_USERS.alice.email): Promise<TokenPair> {
  const mark = await codesMark();
  const sent = await loginEmail(email);
  if (!sent) throw new Error('login-email yielded nothing');
  const code = await nextCode(email, mark);
  const confirmed = await loginEmailConfirm(sent.data.verify_id, code, `${Date.now()}_test_web_1`, 'test_web_1');
  if (!confirmed) throw new Error('login-email confirmation yielded nothing');
  await setUserField(UserField.refreshToken, confirmed.data.refresh);
  await setUserField(UserField.accessToken, confirmed.data.access);
  return confirmed.data;
}
