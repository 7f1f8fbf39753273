// Measures the encrypted store's field write and read against records of different sizes.
// Run by scripts/bench-frontend-store under Node with an in-memory IndexedDB.
import { getCacheEntry, getUploadQueue, openStore, removeAllLocalData, setCacheEntry, setUploadQueue } from '.';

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

export async function runStoreBench(sizes = [10, 1000], runs = 200): Promise<BenchRow[]> {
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
    }
  }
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
