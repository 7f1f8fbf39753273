// Captures what the logger writes to the developer console.
import { vi, type MockInstance } from 'vitest';

export interface ConsoleEntry {
  at: number;
  header: string;
  value: unknown;
}

export interface ConsoleCapture {
  entries: ConsoleEntry[];
  /** Entries whose header (id, location, label) contains `text`. */
  withLabel(text: string): ConsoleEntry[];
  /** Entries whose value is exactly `text` (labels-free messages such as "Server ... is available"). */
  withMessage(text: string): ConsoleEntry[];
  /** Everything written, as one text, for "this never appears" checks. */
  text(): string;
  restore(): void;
}

export function captureConsole(): ConsoleCapture {
  const entries: ConsoleEntry[] = [];
  const spy: MockInstance = vi.spyOn(console, 'log').mockImplementation((header: unknown, value?: unknown) => {
    entries.push({ at: performance.now(), header: String(header), value });
  });
  return {
    entries,
    withLabel: (text) => entries.filter((entry) => entry.header.includes(text)),
    withMessage: (text) => entries.filter((entry) => entry.value === text),
    text: () => entries.map((entry) => `${entry.header} ${JSON.stringify(entry.value)}`).join('\n'),
    restore: () => spy.mockRestore(),
  };
}
