import { createServer, type Server } from 'node:http';
import type { AddressInfo } from 'node:net';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { config } from '../config';
import { platform, platformOrigins, restoreHosts, setHostState, signIn } from '../testing/platform';
import { usePlatformTest } from '../testing/session';
import { getAccountInfo } from './account';
import { forgetSelectedServer, getAvailableServer, MAX_SERVER_ERROR_REPEATS, NO_SERVER_MESSAGE, publicAPI, selectedGeneralServer, send, storageAPI } from '.';

const output = usePlatformTest();
let origins: string[];

beforeAll(() => {
  origins = platformOrigins();
});
// Hosts a test set down or failing must not outlive it.
afterEach(() => restoreHosts());

const probes = () => output.withLabel('api: getAvailableServer() -> server:').map((entry) => entry.value);

describe('selecting a general host', () => {
  it('probes the hosts in order and logs the list and each probe', async () => {
    expect(await getAvailableServer()).toBe(origins[0]);
    expect(output.withLabel('api: getAvailableServer() -> servers:')[0].value).toEqual(origins);
    expect(probes()).toEqual([origins[0]]);
    expect(output.withMessage(`Server ${origins[0]} is available`)).toHaveLength(1);
    expect(output.withLabel('api: getAvailableServer() -> cachedServer:')[0].value).toBe(origins[0]);
  });

  it('uses the second host while the first is down, and keeps using it without probing again', async () => {
    await setHostState(platform().hosts[0], 'down');
    expect(await getAvailableServer()).toBe(origins[1]);
    expect(output.withMessage(`Server ${origins[0]} is not available`)).toHaveLength(1);
    expect(output.withMessage(`Server ${origins[1]} is available`)).toHaveLength(1);

    const answer = await send(publicAPI(), { method: 'post', url: '/auth/v1/login-email/', data: { data: 'alice@velmora.local' } });
    expect(answer?.config.baseURL).toBe(`${origins[1]}/api-general`);
    expect(await getAvailableServer()).toBe(origins[1]);
    expect(output.withLabel('api: getAvailableServer() -> servers:')).toHaveLength(1);
  });

  it('does not select a host whose health check answers 204, and says nothing about it', async () => {
    await setHostState(platform().hosts[0], 'health-204');
    expect(await getAvailableServer()).toBe(origins[1]);
    expect(probes()).toEqual([origins[0], origins[1]]);
    expect(output.withMessage(`Server ${origins[0]} is not available`)).toHaveLength(0);
    expect(output.withMessage(`Server ${origins[0]} is available`)).toHaveLength(0);
  });

  it('fails when no host answers 200', async () => {
    for (const host of platform().hosts) await setHostState(host, 'down');
    await expect(getAvailableServer()).rejects.toThrow(NO_SERVER_MESSAGE);
    expect(selectedGeneralServer()).toBe('');
  });
});

describe('server errors', () => {
  it('make the next request probe the list again from the first host and move to a healthy one', async () => {
    await signIn();
    expect(selectedGeneralServer()).toBe(origins[0]);
    await setHostState(platform().hosts[0], 'error');
    output.entries.length = 0;

    const answer = await getAccountInfo();
    expect(answer?.status).toBe(200);
    expect(answer?.data.username).toBe('alice');
    expect(answer?.config.baseURL).toBe(`${origins[1]}/api-general`);
    expect(probes()).toEqual([origins[0], origins[1]]);
    expect(selectedGeneralServer()).toBe(origins[1]);
  });

  it('of a storage request go to the caller without a move to another host', async () => {
    await signIn();
    await setHostState(platform().hosts[0], 'error');
    output.entries.length = 0;
    await expect(send(storageAPI(), { method: 'get', url: '/v1/files/' })).rejects.toMatchObject({ response: { status: 503 } });
    expect(probes()).toEqual([]);
  });

  describe('when every host passes its health check but fails the request', () => {
    // The platform cannot be healthy and failing at once, so this one case uses a small server.
    let server: Server;
    let requests: string[];
    beforeAll(async () => {
      server = createServer((request, response) => {
        requests.push(`${request.method} ${request.url}`);
        response.setHeader('Access-Control-Allow-Origin', 'http://localhost:3000');
        response.setHeader('Access-Control-Allow-Headers', 'Content-type, Authorization');
        response.setHeader('Access-Control-Allow-Methods', 'GET, POST, PATCH, PUT, DELETE');
        if (request.method === 'OPTIONS') return void response.writeHead(204).end();
        if (request.url === '/api-general/utils/v1/health-check/') return void response.writeHead(200).end('{}');
        response.writeHead(500, { 'Content-Type': 'application/json' }).end('{"detail":"broken"}');
      });
      await new Promise<void>((done) => server.listen(0, '127.0.0.1', done));
    });
    afterAll(() => new Promise<void>((done) => server.close(() => done())));

    it('repeat a request a bounded number of times and then hand the last error to the caller', async () => {
      requests = [];
      config.generalHosts = [`http://127.0.0.1:${(server.address() as AddressInfo).port}`];
      forgetSelectedServer();
      await expect(send(publicAPI(), { method: 'get', url: '/chats/v1/public/' })).rejects.toMatchObject({
        response: { status: 500, data: { detail: 'broken' } },
      });
      expect(requests.filter((line) => line === 'GET /api-general/chats/v1/public/')).toHaveLength(1 + MAX_SERVER_ERROR_REPEATS);
      expect(requests.filter((line) => line.includes('health-check'))).toHaveLength(1 + MAX_SERVER_ERROR_REPEATS);
    });
  });
});
