import axios from 'axios';
import { describe, expect, it, vi } from 'vitest';
import { getUserField } from '../store';
import { codesMark, DEMO_USERS, nextCode, platformOrigins, signIn } from '../testing/platform';
import { usePlatformTest } from '../testing/session';
import { editAccountInfo, getAccountInfo, sendLocation } from './account';
import { loginEmail, loginEmailConfirm, loginQr, logout, tokenValidate } from './auth';
import { generalAPI, ipfsAPI, isCancel, send, storageAPI } from '.';

const output = usePlatformTest();

describe('client headers', () => {
  it('sends "Content-type" spelled with a lower-case t and the bearer token on the general client', async () => {
    const { access } = await signIn();
    const answer = await getAccountInfo();
    const headers = answer!.config.headers.toJSON() as Record<string, unknown>;
    expect(headers['Content-type']).toBe('application/json');
    expect(headers).not.toHaveProperty('Content-Type');
    expect(headers.Authorization).toBe(`Bearer ${access}`);
  });

  it('sends no authorization on the unauthenticated client', async () => {
    const answer = await loginEmail(DEMO_USERS.bob.email);
    const headers = answer!.config.headers.toJSON() as Record<string, unknown>;
    expect(headers['Content-type']).toBe('application/json');
    expect(headers).not.toHaveProperty('Authorization');
  });

  it.each([
    ['storageAPI', storageAPI, '/api-sfs'],
    ['ipfsAPI', ipfsAPI, '/api-dfs'],
  ])('builds %s on its own host and base path with "Content-Type" multipart/form-data', async (_name, factory, basePath) => {
    await signIn();
    const client = await factory();
    expect(client?.defaults.baseURL).toMatch(new RegExp(`^http://127\\.0\\.0\\.1:\\d+${basePath}$`));
    expect(client?.defaults.headers['Content-Type']).toBe('multipart/form-data');
  });
});

describe('with no access token stored', () => {
  it.each([
    ['getAccountInfo', () => getAccountInfo()],
    ['editAccountInfo', () => editAccountInfo({ first_name: 'A' })],
    ['sendLocation', () => sendLocation('all')],
    ['logout', () => logout()],
    ['tokenValidate', () => tokenValidate()],
    ['loginQr', () => loginQr('c', 's', 'd')],
    ['a storage request', () => send(storageAPI(), { method: 'get', url: '/v1/files/' })],
    ['a distributed-storage request', () => send(ipfsAPI(), { method: 'get', url: '/v1/files/' })],
  ])('%s yields nothing and sends no request', async (_name, call) => {
    const xhrSend = vi.spyOn(XMLHttpRequest.prototype, 'send');
    expect(await call()).toBeUndefined();
    expect(xhrSend).not.toHaveBeenCalled();
    expect(output.withMessage('Access token is not available')).toHaveLength(1);
    xhrSend.mockRestore();
  });

  it('the authenticated factories give no client', async () => {
    expect(await Promise.all([generalAPI(), storageAPI(), ipfsAPI()])).toEqual([undefined, undefined, undefined]);
  });
});

describe('a cancelled request', () => {
  it.each([
    ['aborted before it was sent', false],
    ['aborted while on its way', true],
  ])('yields nothing without an error when %s', async (_name, inFlight) => {
    await signIn();
    const controller = new AbortController();
    const realSend = XMLHttpRequest.prototype.send;
    // In flight: abort as soon as the request has left, before any answer can arrive.
    const xhrSend = vi.spyOn(XMLHttpRequest.prototype, 'send').mockImplementation(function (this: XMLHttpRequest, body) {
      realSend.call(this, body);
      controller.abort();
    });
    if (!inFlight) controller.abort();
    expect(await getAccountInfo(controller.signal)).toBeUndefined();
    expect(xhrSend).toHaveBeenCalledTimes(inFlight ? 1 : 0);
    xhrSend.mockRestore();
    expect(output.withMessage("🧼 Request was cancelled, it's OK")).toHaveLength(1);
    expect(output.withLabel('response error:')).toHaveLength(0);
  });

  it('is told apart from other failures by isCancel', async () => {
    const controller = new AbortController();
    controller.abort();
    // Plain axios, without the clients' interceptors, to see the raw error.
    const raw: unknown = await axios.get(`${platformOrigins()[0]}/api-general/utils/v1/health-check/`, { signal: controller.signal }).catch((e: unknown) => e);
    expect(isCancel(raw)).toBe(true);
    expect(isCancel(new Error('other'))).toBe(false);
  });
});

describe('endpoint wrappers', () => {
  it('sign in by e-mail code, validate the token and log out', async () => {
    const mark = await codesMark();
    const sent = await loginEmail(DEMO_USERS.carol.email);
    expect(sent?.data.verify_id).toBeTruthy();
    const code = await nextCode(DEMO_USERS.carol.email, mark);
    const pair = await loginEmailConfirm(sent!.data.verify_id, code, `${Date.now()}_test_web_1`, 'test_web_1');
    expect(pair?.data).toEqual({ access: expect.any(String), refresh: expect.any(String) });
    expect(JSON.parse(pair!.config.data as string)).toEqual({
      verify_id: sent!.data.verify_id,
      verify_token: code,
      session_name: expect.stringMatching(/^\d+_test_web_1$/),
      device_id: 'test_web_1',
    });
    expect(output.text()).not.toContain(code);
    expect(output.text()).not.toContain(pair!.data.access);
  });

  it('send only the optional fields that were given', async () => {
    await signIn();
    const edited = await editAccountInfo({ first_name: 'Alicia', third_name: null, timezone: undefined });
    expect(JSON.parse(edited!.config.data as string)).toEqual({ first_name: 'Alicia' });
    expect(edited?.data.first_name).toBe('Alicia');
    expect((await getAccountInfo())?.data.first_name).toBe('Alicia');
    await editAccountInfo({ first_name: 'Alice' });

    const tracked = await sendLocation('all');
    expect(JSON.parse(tracked!.config.data as string)).toEqual({ type: 'all' });
    const call = await sendLocation('call', null, 'bob');
    expect(JSON.parse(call!.config.data as string)).toEqual({ type: 'call', call_user: 'bob' });
  });

  it('log out ends the session on the server', async () => {
    await signIn(DEMO_USERS.bob.email);
    expect((await tokenValidate())?.status).toBe(200);
    expect((await logout())?.status).toBeLessThan(300);
    await expect(tokenValidate()).rejects.toMatchObject({ response: { status: 401 } });
    expect(await getUserField('access_token')).toBeTruthy();
  });
});
