// The one-request helper that every endpoint wrapper is built on.
import axios, { type AxiosInstance, type AxiosRequestConfig, type AxiosResponse } from 'axios';

// eslint-disable-next-line @typescript-eslint/no-explicit-any
export type ApiResponse<T = any> = AxiosResponse<T>;

/** True for the error of a request whose cancellation signal was aborted. */
export function isCancel(error: unknown): boolean {
  return axios.isCancel(error);
}

/**
 * Sends one request through a client from a factory. Yields the response, or nothing when the
 * factory gave no client (no stored token) or the request was cancelled; other failures throw.
 */
// eslint-disable-next-line @typescript-eslint/no-explicit-any
export async function send<T = any>(
  client: Promise<AxiosInstance | undefined>,
  request: AxiosRequestConfig,
): Promise<AxiosResponse<T> | undefined> {
  const instance = await client;
  if (!instance) return undefined;
  try {
    return (await instance.request<T>(request)) ?? undefined;
  } catch (error) {
    if (isCancel(error)) return undefined;
    throw error;
  }
}

/** The optional body fields the caller gave: null and undefined ones are left out. */
export function givenFields<T extends Record<string, unknown>>(fields: T): Partial<T> {
  return Object.fromEntries(Object.entries(fields).filter(([, value]) => value !== null && value !== undefined)) as Partial<T>;
}
