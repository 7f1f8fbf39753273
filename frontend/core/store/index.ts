// The local store: one IndexedDB database reached through two localforage instances, one keeping
// every record as encrypted text and one keeping records as they are. Callers read and write single
// fields of the records; updates of one record run strictly one after another, so concurrent
// writers (counters channel, token refresh, navigation) never undo each other's fields. An encrypted
// record is decrypted only when its stored text changed since this window last read or wrote it
// (./recordCache), so reading a field costs one database read and a copy, not a decryption.
import localforage from 'localforage';
import { config } from '../config';
import { log, setDebugMode } from '../diagnostics/logger';
import { decryptString, decryptValue, DecryptionError, encryptString, encryptValue } from './cipher';
import {
  ENCRYPTED_RECORDS,
  FLAG_TRUE,
  RecordKey,
  Setting,
  type UserField,
} from './keys';
import {
  cacheGeneration,
  cachedRecord,
  dropAllRecords,
  dropRecord,
  keepRecord,
  type StoredRecord,
} from './recordCache';

export * from './keys';
export { DecryptionError } from './cipher';

/** The message of every failure to decrypt, on the console and as the error. */
export const DECRYPT_ERROR_MESSAGE = 'Error decrypting value';

// Field names of the typed records, while still accepting names the owning features add.
type FieldName<T extends string> = T | (string & {});

let encryptedStore: LocalForage | null = null;
let plainStore: LocalForage | null = null;

function stores(): { encrypted: LocalForage; plain: LocalForage } {
  if (!encryptedStore || !plainStore) {
    const options = {
      name: config.storeName,
      storeName: 'keyvaluepairs',
      driver: [localforage.INDEXEDDB, localforage.LOCALSTORAGE],
    };
    encryptedStore = localforage.createInstance({ ...options, description: 'encrypted records' });
    plainStore = localforage.createInstance({ ...options, description: 'plain records' });
  }
  return { encrypted: encryptedStore, plain: plainStore };
}

function isEncrypted(key: string): boolean {
  return (ENCRYPTED_RECORDS as readonly string[]).includes(key);
}

/** Opens the database through both instances; call once at start, before any screen reads. */
export async function openStore(): Promise<void> {
  const { encrypted, plain } = stores();
  await Promise.all([encrypted.ready(), plain.ready()]);
  setDebugMode((await getSetting(Setting.debugMode)) === FLAG_TRUE);
}

// --- per-record ordering -------------------------------------------------------------------------

const recordQueues = new Map<string, Promise<void>>();

/** Runs `operation` after every operation queued earlier on the same record, whatever their outcome. */
function enqueue<T>(key: string, operation: () => Promise<T>): Promise<T> {
  const previous = recordQueues.get(key) ?? Promise.resolve();
  const result = previous.then(operation);
  const tail = result.then(
    () => undefined,
    () => undefined,
  );
  recordQueues.set(key, tail);
  void tail.then(() => {
    if (recordQueues.get(key) === tail) recordQueues.delete(key);
  });
  return result;
}

// --- raw record access (only inside a record's queue) -----------------------------------------------

async function clearDatabase(): Promise<void> {
  dropAllRecords();
  try {
    await stores().plain.clear();
  } finally {
    // Whatever ran meanwhile, the cache must not keep what the clearing removed.
    dropAllRecords();
  }
  setDebugMode(false);
}

async function failDecryption(cause: unknown): Promise<never> {
  console.error(DECRYPT_ERROR_MESSAGE, cause instanceof Error ? cause.message : cause);
  // A value we cannot read means the store is not ours any more: start from nothing (signs out).
  await clearDatabase();
  throw new Error(DECRYPT_ERROR_MESSAGE);
}

function asRecord(value: unknown): StoredRecord | null {
  if (value === null || value === undefined) return null;
  return typeof value === 'object' && !Array.isArray(value) ? (value as StoredRecord) : {};
}

/**
 * The record as the database holds it. Encrypted records are decrypted only when their stored text
 * differs from the one last decrypted or written here; the result is then the cached object itself,
 * which callers inside the queue never change in place.
 */
async function readRecord(key: string): Promise<StoredRecord | null> {
  const { encrypted, plain } = stores();
  if (!isEncrypted(key)) return asRecord(await plain.getItem<unknown>(key));
  const stored = await encrypted.getItem<unknown>(key);
  if (stored === null || stored === undefined) {
    dropRecord(key);
    return null;
  }
  const cached = cachedRecord(key, stored);
  if (cached) return cached;
  const startedIn = cacheGeneration();
  let record: StoredRecord | null;
  try {
    record = asRecord(decryptValue(stored));
  } catch (error) {
    if (error instanceof DecryptionError) return failDecryption(error);
    throw error;
  }
  if (record && typeof stored === 'string') keepRecord(key, stored, record, startedIn);
  return record;
}

/** Writes `record` and, once the database has it, keeps it as the value of its stored text. */
async function writeRecord(key: string, record: StoredRecord): Promise<void> {
  const { encrypted, plain } = stores();
  if (!isEncrypted(key)) {
    await plain.setItem(key, record);
    return;
  }
  const startedIn = cacheGeneration();
  const storedText = encryptValue(record);
  await encrypted.setItem(key, storedText);
  keepRecord(key, storedText, record, startedIn);
}

async function deleteRecord(key: string): Promise<void> {
  dropRecord(key);
  await stores().plain.removeItem(key);
  dropRecord(key);
}

/**
 * What a read of `value` from the database would give, detached from the caller's object: the JSON
 * round trip for encrypted records, the structured clone that IndexedDB makes for plain ones.
 */
function storedForm(key: string, value: unknown): unknown {
  if (isEncrypted(key)) {
    const text = JSON.stringify(value);
    return text === undefined ? undefined : JSON.parse(text);
  }
  return value !== null && typeof value === 'object' ? structuredClone(value) : value;
}

/** A copy for the caller, so that changing what a read gave never changes the cache. */
function detached<T>(value: T): T {
  return value !== null && typeof value === 'object' ? structuredClone(value) : value;
}

// --- field helpers ---------------------------------------------------------------------------------

/** Absent, false, zero and empty text all read back as null. */
export function nullIfEmpty<T>(value: T): T | null {
  return value ? value : null;
}

function getField<T>(key: RecordKey, field: string): Promise<T | null> {
  return enqueue(key, async () => {
    const value = nullIfEmpty((await readRecord(key))?.[field] as T | undefined) ?? null;
    return detached(value);
  });
}

function setField(key: RecordKey, field: string, value: unknown): Promise<void> {
  return enqueue(key, async () => {
    // A new record object: the cached one stays as the database is until the write has succeeded.
    const record: StoredRecord = { ...((await readRecord(key)) ?? {}) };
    const stored = storedForm(key, value);
    // JSON drops an undefined field; keep the cached record the same as the stored text.
    if (stored === undefined && isEncrypted(key)) delete record[field];
    else record[field] = stored;
    await writeRecord(key, record);
  });
}

function removeField(key: RecordKey, field: string): Promise<void> {
  return enqueue(key, async () => {
    const current = await readRecord(key);
    if (!current || !Object.prototype.hasOwnProperty.call(current, field)) return;
    const record: StoredRecord = { ...current };
    delete record[field];
    await writeRecord(key, record);
  });
}

function removeRecord(key: string): Promise<void> {
  return enqueue(key, () => deleteRecord(key));
}

// localUserData
export const getUserField = <T = unknown>(key: FieldName<UserField>) => getField<T>(RecordKey.userData, key);
export const setUserField = (key: FieldName<UserField>, value: unknown) => setField(RecordKey.userData, key, value);
export const removeUserField = (key: FieldName<UserField>) => removeField(RecordKey.userData, key);

// localSettingsData
export const getSetting = <T = string>(key: FieldName<Setting>) => getField<T>(RecordKey.settings, key);
export async function setSetting(key: FieldName<Setting>, value: unknown): Promise<void> {
  await setField(RecordKey.settings, key, value);
  if (key === Setting.debugMode) setDebugMode(value === FLAG_TRUE);
}
export async function removeSetting(key: FieldName<Setting>): Promise<void> {
  await removeField(RecordKey.settings, key);
  if (key === Setting.debugMode) setDebugMode(false);
}
export async function removeLocalSettingsData(): Promise<void> {
  await removeRecord(RecordKey.settings);
  setDebugMode(false);
}

// localContactList
export const getContactList = <T = unknown>(key: string) => getField<T>(RecordKey.contactList, key);
export const setContactList = (key: string, value: unknown) => setField(RecordKey.contactList, key, value);
export const removeContactList = (key: string) => removeField(RecordKey.contactList, key);
export const removeLocalContactList = () => removeRecord(RecordKey.contactList);

// LocalAppCache
export const getCacheEntry = <T = unknown>(key: string) => getField<T>(RecordKey.appCache, key);
export const setCacheEntry = (key: string, value: unknown) => setField(RecordKey.appCache, key, value);
export const removeCacheEntry = (key: string) => removeField(RecordKey.appCache, key);

// localFilesAttachments (plain)
export const getUploadQueue = <T = unknown>(key: string) => getField<T>(RecordKey.filesAttachments, key);
export const setUploadQueue = (key: string, value: unknown) => setField(RecordKey.filesAttachments, key, value);
export const removeUploadQueue = (key: string) => removeField(RecordKey.filesAttachments, key);

// localAttachmentsFilesChunk (plain)
export const getChunkProgress = <T = unknown>(key: string) => getField<T>(RecordKey.attachmentsFilesChunk, key);
export const setChunkProgress = (key: string, value: unknown) => setField(RecordKey.attachmentsFilesChunk, key, value);
export const removeChunkProgress = (key: string) => removeField(RecordKey.attachmentsFilesChunk, key);

// --- whole database --------------------------------------------------------------------------------

/** Removes every top-level key of both instances, each after the updates already queued on it. */
export async function removeAllLocalData(): Promise<void> {
  const keys = new Set<string>([...(await stores().plain.keys()), ...Object.values(RecordKey)]);
  await Promise.all([...keys].map((key) => removeRecord(key)));
  setDebugMode(false);
}

/** Logs the content of every top-level key, each read through the instance that wrote it. */
export async function showAllLocalData(): Promise<void> {
  const keys = await stores().plain.keys();
  for (const key of keys) {
    const content = await enqueue(key, async () => (isEncrypted(key) ? detached(await readRecord(key)) : stores().plain.getItem(key)));
    log(content, `👀 ${key} contains:`);
  }
}

// --- text helpers ----------------------------------------------------------------------------------

export async function encryptText(text: string): Promise<string> {
  return encryptString(text);
}

export async function decryptText(text: string): Promise<string> {
  try {
    return decryptString(text);
  } catch (error) {
    if (error instanceof DecryptionError) return failDecryption(error);
    throw error;
  }
}
