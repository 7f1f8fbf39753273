import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { captureConsole, type ConsoleCapture } from '../testing/console';
import { openStore, removeAllLocalData, setSetting } from '../store';
import {
  attachDebugConsole,
  callerLocation,
  clearConsoles,
  detachDebugConsole,
  environment,
  log,
  logCount,
  utcTime,
} from './logger';
import { REDACTED, redactValue } from './redact';

let output: ConsoleCapture;
const realHostName = environment.hostName;

beforeEach(() => {
  output = captureConsole();
});
afterEach(() => {
  output.restore();
  environment.hostName = realHostName;
  detachDebugConsole();
});

const idOf = (header: string) => Number(/^\[Log ID: (\d+)\]/.exec(header)?.[1]);

describe('log ids and labels', () => {
  it('numbers consecutive calls consecutively', () => {
    log('first', 'test - ids() first:');
    log('second', 'test - ids() second:');
    const [first, second] = output.entries;
    expect(idOf(second.header)).toBe(idOf(first.header) + 1);
  });

  it('consumes an id while writing is off', async () => {
    await openStore();
    await removeAllLocalData();
    environment.hostName = () => 'web.velmora.app';
    const before = logCount();
    log('not written');
    expect(output.entries).toHaveLength(0);
    expect(logCount()).toBe(before + 1);

    // Outside the desktop window the debug-mode setting turns writing on at once.
    await setSetting('debugModeValue', 'true');
    log('written');
    expect(idOf(output.entries[0].header)).toBe(before + 2);
    await setSetting('debugModeValue', 'false');
    log('off again');
    expect(output.entries).toHaveLength(1);
  });

  it('writes the header, the label on its own line and then the value', () => {
    log({ chats: 2 }, 'counters - updateCounters() counters:');
    const { header, value } = output.entries[0];
    expect(header).toMatch(/^\[Log ID: \d+\] - {17}=> velmora log: logger\.spec\.ts Line: \d+, Column: \d+\ncounters - updateCounters\(\) counters:\n$/);
    expect(value).toEqual({ chats: 2 });
  });

  it('writes no label line without a label', () => {
    log('plain message');
    expect(output.entries[0].header).toMatch(/^\[Log ID: \d+\] - {17}=> velmora log: logger\.spec\.ts Line: \d+, Column: \d+\n$/);
    expect(output.entries[0].value).toBe('plain message');
  });
});

describe('caller location', () => {
  const prefix = ' '.repeat(16) + '=> velmora log: ';
  it.each([
    ['a named frame', 'Error\n    at log (x)\n    at handleRefresh (http://localhost/core/chats/ChatList.vue?t=1:41:9)', `${prefix}ChatList.vue Line: 41, Column: 9`],
    ['an anonymous frame', 'Error\n    at log (x)\n    at http://localhost/assets/index-abc.js:1:2345', `${prefix}index-abc.js Line: 1, Column: 2345`],
    ['a frame without a position', 'Error\n    at log (x)\n    at new Promise (<anonymous>)', `${prefix}at new Promise (<anonymous>)`],
    ['a short stack', 'Error\n    at log (x)', ''],
  ])('reads %s', (_name, stack, expected) => {
    expect(callerLocation(stack)).toBe(expected);
  });

  it('formats the time of day in UTC', () => {
    expect(utcTime(new Date(Date.UTC(2024, 2, 5, 4, 7, 9)))).toBe('04:07:09');
  });
});

describe('the on-screen debug console', () => {
  it('appends the entry with time, label, JSON value and a rule, then clears on navigation', () => {
    const element = document.createElement('div');
    attachDebugConsole(element);
    const clear = vi.spyOn(console, 'clear').mockImplementation(() => undefined);
    log({ is_public: true }, 'chats - getChat() response:');
    const entry = element.querySelector('.debug-console-entry')!;
    expect(entry.textContent).toMatch(
      /^\[Log ID: \d+\] \d\d:\d\d:\d\d: {17}=> velmora log: logger\.spec\.ts Line: \d+, Column: \d+\nchats - getChat\(\) response:\n\{"is_public":true\}\n$/,
    );
    expect(entry.nextElementSibling?.tagName).toBe('HR');

    clearConsoles();
    expect(element.childNodes).toHaveLength(0);
    expect(clear).toHaveBeenCalled();
    clear.mockRestore();
  });
});

describe('redaction', () => {
  const secrets = ['acc-1', 'ref-2', 'tok-3', 'code-4', 'bearer-5', 'refresh-6', 'tok-7'];
  it.each([
    ['a token pair', { access: 'acc-1', refresh: 'ref-2', user: 'alice' }],
    ['nested stored fields', { data: [{ access_token: 'acc-1', refresh_token: 'ref-2', username: 'alice' }] }],
    ['a channel frame', { token: 'tok-3' }],
    ['a confirmation body', { verify_id: 5, verify_token: 'code-4' }],
    ['request headers in any case', { headers: { Authorization: 'Bearer bearer-5', authorization: 'Bearer bearer-5', 'Content-type': 'application/json' } }],
    ['an axios config with a JSON text body', { method: 'post', url: '/auth/v1/token/refresh/', data: '{"refresh":"refresh-6"}' }],
    ['a bare header value', 'Bearer tok-7'],
  ])('hides the secrets of %s', (_name, value) => {
    const element = document.createElement('div');
    attachDebugConsole(element);
    log(value, 'test - redaction() value:');
    const written = output.text() + element.textContent;
    for (const secret of secrets) expect(written).not.toContain(secret);
    expect(written).toContain(REDACTED);
  });

  it('keeps the rest of the value and does not touch the original', () => {
    const original = { access: 'acc-1', nested: { username: 'alice', list: [1, 2] } };
    expect(redactValue(original)).toEqual({ access: REDACTED, nested: { username: 'alice', list: [1, 2] } });
    expect(original.access).toBe('acc-1');
  });

  it('reduces an axios error to its request and answer, redacted', () => {
    const config = { method: 'get', baseURL: 'http://h/api-general', url: '/x/', headers: { Authorization: 'Bearer abc' }, data: undefined };
    const error = Object.assign(new Error('Request failed with status code 401'), {
      isAxiosError: true,
      code: 'ERR_BAD_REQUEST',
      config,
      request: { huge: true },
      response: { status: 401, statusText: 'Unauthorized', data: { detail: 'expired' }, headers: {}, config, request: {} },
    });
    const safe = redactValue(error) as Record<string, unknown>;
    expect(safe).toMatchObject({
      message: 'Request failed with status code 401',
      status: 401,
      config: { url: '/x/', headers: { Authorization: REDACTED } },
      response: { status: 401, data: { detail: 'expired' } },
    });
    expect(JSON.stringify(safe)).not.toContain('huge');
  });

  it('survives cycles', () => {
    const looped: Record<string, unknown> = { name: 'a' };
    looped.self = looped;
    expect(redactValue(looped)).toEqual({ name: 'a', self: '[circular]' });
  });
});
