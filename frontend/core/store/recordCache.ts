// The decrypted value of each encrypted record, remembered together with the stored text it came
// from, so that a field read decrypts only when the stored text changed (the user record holds the
// counters of every chat and is read at every API request). A read still fetches the stored text:
// what another tab or window wrote (a token refresh, a logout) is seen at once, never hidden by an
// old copy. Only the store's per-record queue fills or updates an entry; anything that clears the
// database drops every entry.

export type StoredRecord = Record<string, unknown>;

interface Entry {
  storedText: string;
  record: StoredRecord;
}

const entries = new Map<string, Entry>();
// Bumped whenever everything is dropped: an operation that began before must not refill the cache
// with what it read or wrote, since the clearing may have run before or after it in the database.
let generation = 0;

export function cacheGeneration(): number {
  return generation;
}

/** The decrypted record for `storedText`, when that is the text it was kept for. */
export function cachedRecord(key: string, storedText: unknown): StoredRecord | undefined {
  const entry = entries.get(key);
  return entry && entry.storedText === storedText ? entry.record : undefined;
}

/** Keeps `record` as the value of `storedText` unless the cache was dropped since `startedIn`. */
export function keepRecord(key: string, storedText: string, record: StoredRecord, startedIn: number): void {
  if (startedIn === generation) entries.set(key, { storedText, record });
  else entries.delete(key);
}

export function dropRecord(key: string): void {
  entries.delete(key);
}

/** Drops every record; the next read of each decrypts again. */
export function dropAllRecords(): void {
  entries.clear();
  generation++;
}
