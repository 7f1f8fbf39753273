// The four client kinds. A factory makes a fresh axios instance for one call; its interceptors
// attach the bearer token at every send, repeat once after a token refresh on 401 and, for the
// general kinds, move to another host on a server error.
import axios, { type AxiosError, type AxiosInstance, type InternalAxiosRequestConfig } from 'axios';
import { config } from '../config';
import { log } from '../diagnostics/logger';
import { getUserField, UserField } from '../store';
import { tokensRefresh } from './refresh';
import { forgetSelectedServer, GENERAL_BASE_PATH, getAvailableServer } from './servers';

declare module 'axios' {
  interface AxiosRequestConfig {
    /** Set on the token refresh itself: its own 401 ends the refresh, it never starts another. */
    skipTokenRefresh?: boolean;
    /** Internal: the request was already repeated after a 401. */
    repeatedAfter401?: boolean;
    /** Internal: how often the request was moved to another host after a server error. */
    serverErrorRepeats?: number;
  }
}

export type ClientKind = 'generalAPI' | 'publicAPI' | 'storageAPI' | 'ipfsAPI';

export const STORAGE_BASE_PATH = '/api-sfs';
export const DFS_BASE_PATH = '/api-dfs';
/** A request meeting server errors is moved to another host at most this often; then it fails. */
export const MAX_SERVER_ERROR_REPEATS = 3;
export const NO_TOKEN_MESSAGE = 'Access token is not available';
export const CANCELLED_MESSAGE = "🧼 Request was cancelled, it's OK";

interface ClientSpec {
  /** Header name exactly as sent: "Content-type" (lower-case t) on the general kinds. */
  contentTypeHeader: string;
  contentType: string;
  authenticated: boolean;
  general: boolean;
  /** Name used in this kind's log lines. */
  logName: string;
}

const specs: Record<ClientKind, ClientSpec> = {
  generalAPI: { contentTypeHeader: 'Content-type', contentType: 'application/json', authenticated: true, general: true, logName: 'generalAPI' },
  publicAPI: { contentTypeHeader: 'Content-type', contentType: 'application/json', authenticated: false, general: true, logName: 'generalAPI' },
  storageAPI: { contentTypeHeader: 'Content-Type', contentType: 'multipart/form-data', authenticated: true, general: false, logName: 'storageAPI' },
  ipfsAPI: { contentTypeHeader: 'Content-Type', contentType: 'multipart/form-data', authenticated: true, general: false, logName: 'ipfsAPI' },
};

async function accessToken(): Promise<string | null> {
  return getUserField<string>(UserField.accessToken);
}

async function handleResponseError(instance: AxiosInstance, kind: ClientKind, error: AxiosError): Promise<unknown> {
  if (axios.isCancel(error)) {
    log(CANCELLED_MESSAGE);
    return undefined;
  }
  const spec = specs[kind];
  log(error, `api - ${kind}() response error:`);
  const request = error.config as InternalAxiosRequestConfig | undefined;
  const status = error.response?.status;
  if (!request || status === undefined) throw error;

  if (spec.general && status >= 500) {
    const repeats = request.serverErrorRepeats ?? 0;
    if (repeats >= MAX_SERVER_ERROR_REPEATS) throw error;
    request.serverErrorRepeats = repeats + 1;
    forgetSelectedServer();
    request.baseURL = (await getAvailableServer()) + GENERAL_BASE_PATH;
    return instance(request);
  }

  if (status === 401 && !request.repeatedAfter401 && !request.skipTokenRefresh) {
    request.repeatedAfter401 = true;
    if (spec.authenticated) await tokensRefresh();
    log(`api - ${spec.logName}() originalRequest is going to be repeated`);
    return instance(request);
  }
  throw error;
}

function createClient(kind: ClientKind, baseURL: string, signal?: AbortSignal): AxiosInstance {
  const spec = specs[kind];
  const instance = axios.create({ baseURL, signal, headers: { [spec.contentTypeHeader]: spec.contentType } });
  // axios carries a "Content-Type" default that would take over our header's spelling.
  delete instance.defaults.headers.common['Content-Type'];
  if (spec.authenticated) {
    instance.interceptors.request.use(async (request) => {
      // Read at every send, so that a repeated request carries the token of the latest refresh.
      const token = await accessToken();
      if (token) request.headers.set('Authorization', `Bearer ${token}`);
      else request.headers.delete('Authorization');
      return request;
    });
  }
  instance.interceptors.response.use(undefined, (error: AxiosError) => handleResponseError(instance, kind, error));
  return instance;
}

async function authenticatedClient(kind: ClientKind, baseURL: () => Promise<string> | string, signal?: AbortSignal) {
  if (!(await accessToken())) {
    log(NO_TOKEN_MESSAGE);
    return undefined;
  }
  return createClient(kind, await baseURL(), signal);
}

export function generalAPI(signal?: AbortSignal): Promise<AxiosInstance | undefined> {
  return authenticatedClient('generalAPI', async () => (await getAvailableServer()) + GENERAL_BASE_PATH, signal);
}

export function storageAPI(signal?: AbortSignal): Promise<AxiosInstance | undefined> {
  return authenticatedClient('storageAPI', () => config.storageHost + STORAGE_BASE_PATH, signal);
}

export function ipfsAPI(signal?: AbortSignal): Promise<AxiosInstance | undefined> {
  return authenticatedClient('ipfsAPI', () => config.dfsHost + DFS_BASE_PATH, signal);
}

export async function publicAPI(signal?: AbortSignal): Promise<AxiosInstance | undefined> {
  return createClient('publicAPI', (await getAvailableServer()) + GENERAL_BASE_PATH, signal);
}
