// The decrypted value of each record, kept after its first read or write so that a field read never
// decrypts (the user record holds the counters of every chat and is read at every API request).
// Only the store's per-record queue fills or updates an entry, and only with what the database holds
// once the operation on it has completed; anything that clears the database drops every entry.
//
// One window owns the database: a value another tab writes straight into IndexedDB is not seen until
// the cache is dropped (remove-all, clearing a record, a value that cannot be decrypted, a restart).

export type StoredRecord = Record<string, unknown>;

/** `null` stands for a record known to be absent. */
const records = new Map<string, StoredRecord | null>();
// Bumped whenever everything is dropped: an operation that began before must not refill the cache
// with what it read or wrote, since the clearing may have run before or after it in the database.
let generation = 0;

export function cacheGeneration(): number {
  return generation;
}

export function cachedRecord(key: string): StoredRecord | null | undefined {
  return records.get(key);
}

/** Keeps `record` for `key` unless the cache was dropped since `startedIn`. */
export function keepRecord(key: string, record: StoredRecord | null, startedIn: number): void {
  if (startedIn === generation) records.set(key, record);
  else records.delete(key);
}

export function dropRecord(key: string): void {
  records.delete(key);
}

/** Drops every record; the next read of each goes to the database again. */
export function dropAllRecords(): void {
  records.clear();
  generation++;
}
