// Test helpers for the local store: direct access to the database beneath the helpers.
import localforage from 'localforage';
import { config } from '../config';

let raw: LocalForage | null = null;

/** The same database and table the store uses, without encryption or ordering. */
export function rawStore(): LocalForage {
  raw ??= localforage.createInstance({ name: config.storeName, storeName: 'keyvaluepairs' });
  return raw;
}

export async function rawKeys(): Promise<string[]> {
  return (await rawStore().keys()).sort();
}
