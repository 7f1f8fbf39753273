// Measures the store's field write and read against records of different sizes, and the user
// record as it is with the counters of 2,000 chats (read at every API request for the token).
// A "cold" read drops the cache first: that is what every read cost before records were cached.
// Run by scripts/bench-frontend-store under Node with an in-memory IndexedDB.
import {
  getCacheEntry,
  getUploadQueue,
  getUserField,
  openStore,
  removeAllLocalData,
  setCacheEntry,
  setUploadQueue,
  setUserField,
  UserField,
} from '.';
import { encryptValue } from './cipher';
import { dropAllRecords } from './recordCache';

export interface BenchRow {
  fields: number;
  record: string;
  operation: string;
  runs: number;
  medianMs: number;
  p90Ms: number;
}

function quantile(sorted: number[], q: number): number {
  return sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
}

async function measure(runs: number, operation: (i: number) => Promise<unknown>): Promise<{ medianMs: number; p90Ms: number }> {
  for (let i = 0; i < Math.min(20, runs); i++) await operation(i); // warm-up
  const times: number[] = [];
  for (let i = 0; i < runs; i++) {
    const start = performance.now();
    await operation(i);
    times.push(performance.now() - start);
  }
  times.sort((a, b) => a - b);
  return { medianMs: quantile(times, 0.5), p90Ms: quantile(times, 0.9) };
}

type Accessors = { set: (key: string, value: unknown) => Promise<void>; get: (key: string) => Promise<unknown> };

const records: Array<[string, Accessors]> = [
  ['encrypted (LocalAppCache)', { set: setCacheEntry, get: getCacheEntry }],
  ['plain (localFilesAttachments)', { set: setUploadQueue, get: getUploadQueue }],
];

const cold = (get: (key: string) => Promise<unknown>) => (key: string) => {
  dropAllRecords();
  return get(key);
};

/** A counters record shaped as the platform sends it, `chats` entries in `each_chat`. */
export function countersRecord(chats: number): Record<string, unknown> {
  const eachChat: Record<string, unknown> = {};
  for (let i = 0; i < chats; i++) {
    const chat = String(1000 + i);
    eachChat[chat] = {
      messages: i % 3,
      last_message: {
        message_id: 50000 + i,
        chat,
        author: 'bob',
        author_avatar: 'http://127.0.0.1:8470/api-sfs/files/avatar-bob.png',
        creation_datetime: 1760000000 + i,
        content: { text: `Hello from bench chat ${i + 1}`, ogp: [] },
        is_edited: false,
        is_deleted: false,
      },
    };
  }
  return { notifications: 0, timeline: 0, chats: 12, chats_personal: 12, chats_public: 0, each_chat: eachChat };
}

export async function runStoreBench(sizes = [10, 1000], runs = 200, counterChats = 2000): Promise<BenchRow[]> {
  await openStore();
  const rows: BenchRow[] = [];
  for (const fields of sizes) {
    for (const [record, { set, get }] of records) {
      await removeAllLocalData();
      // A realistic field: a short identifier and a text of some 60 characters.
      await Promise.all(Array.from({ length: fields }, (_, i) => set(`field_${i}`, { id: i, text: `value ${i} `.padEnd(60, 'x') })));
      const write = await measure(runs, (i) => set(`field_${i % fields}`, { id: i, text: 'changed'.padEnd(60, 'y') }));
      rows.push({ fields, record, operation: 'write field', runs, ...write });
      const read = await measure(runs, (i) => get(`field_${i % fields}`));
      rows.push({ fields, record, operation: 'read field', runs, ...read });
      const coldRead = await measure(runs, (i) => cold(get)(`field_${i % fields}`));
      rows.push({ fields, record, operation: 'read field, cold', runs, ...coldRead });
    }
  }

  await removeAllLocalData();
  const counters = countersRecord(counterChats);
  const userRecord = `localUserData, ${Math.round(encryptValue({ counters }).length / 1024)} KB`;
  await setUserField(UserField.counters, counters);
  await setUserField(UserField.refreshToken, 'r'.repeat(200));
  const fewRuns = Math.max(5, Math.min(runs, 20));
  const row = async (operation: string, count: number, run: (i: number) => Promise<unknown>) =>
    rows.push({ fields: 3, record: userRecord, operation, runs: count, ...(await measure(count, run)) });
  await row('write access_token', fewRuns, (i) => setUserField(UserField.accessToken, `token-${i}`.padEnd(200, 'a')));
  await row('read access_token', runs, () => getUserField(UserField.accessToken));
  await row('read access_token, cold', fewRuns, () => cold(getUserField)(UserField.accessToken));
  await row('read counters', fewRuns, () => getUserField(UserField.counters));
  await removeAllLocalData();
  return rows;
}

export function formatTable(rows: BenchRow[]): string {
  const header = ['fields in record', 'record', 'operation', 'runs', 'median ms/op', 'p90 ms/op'];
  const lines = rows.map((row) => [
    String(row.fields),
    row.record,
    row.operation,
    String(row.runs),
    row.medianMs.toFixed(3),
    row.p90Ms.toFixed(3),
  ]);
  const widths = header.map((title, i) => Math.max(title.length, ...lines.map((line) => line[i].length)));
  const format = (cells: string[]) => cells.map((cell, i) => (i >= 3 ? cell.padStart(widths[i]) : cell.padEnd(widths[i]))).join('  ');
  return [format(header), widths.map((w) => '-'.repeat(w)).join('  '), ...lines.map(format)].join('\n');
}
