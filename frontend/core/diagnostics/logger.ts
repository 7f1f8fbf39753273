// The one diagnostic output of the client: numbered entries on the developer console and, when the
// root view has attached one, on the on-screen debug console. Values are redacted before writing.
import { redactValue } from './redact';

/** Where the page runs; tests replace these readers. */
export const environment = {
  hostName: (): string => globalThis.location?.hostname ?? '',
  /** The desktop window and the web client both report "web". */
  platform: (): string => 'web',
};

let logCounter = 0;
let debugMode = false;
let debugConsole: HTMLElement | null = null;

const LOCATION_PREFIX = `${' '.repeat(16)}=> velmora log: `;

/** Kept in step with the `debugModeValue` setting by the local store. */
export function setDebugMode(on: boolean): void {
  debugMode = on;
}

export function isLoggingOn(): boolean {
  return environment.hostName() === 'localhost' || debugMode;
}

/** Number of log calls so far, written or not. */
export function logCount(): number {
  return logCounter;
}

export function utcTime(date = new Date()): string {
  const two = (n: number) => String(n).padStart(2, '0');
  return `${two(date.getUTCHours())}:${two(date.getUTCMinutes())}:${two(date.getUTCSeconds())}`;
}

/** The caller's source, line and column, from the third line of a stack text. */
export function callerLocation(stack: string | undefined): string {
  const lines = (stack ?? '').split('\n');
  if (lines.length < 3) return '';
  const line = lines[2].trim();
  const match = /([^\s(]+):(\d+):(\d+)\)?$/.exec(line);
  if (!match) return LOCATION_PREFIX + line;
  const [, source, lineNumber, column] = match;
  const segment = source.split(/[?#]/)[0].split('/').pop() || 'unknown';
  return `${LOCATION_PREFIX}${segment} Line: ${lineNumber}, Column: ${column}`;
}

function toJson(value: unknown): string {
  if (value === undefined) return 'undefined';
  try {
    return JSON.stringify(value) ?? String(value);
  } catch {
    return String(value);
  }
}

export function log(value: unknown, label = ''): void {
  const id = ++logCounter;
  if (!isLoggingOn()) return;
  const time = utcTime();
  // Line 1 of the stack is this function, line 2 its caller: keep this call directly in log().
  const location = callerLocation(new Error().stack);
  const safeValue = redactValue(value);
  const labelLine = label ? `${label}\n` : '';

  const consoleValue = environment.platform() === 'web' ? safeValue : toJson(safeValue);
  console.log(`[Log ID: ${id}] - ${location}\n${labelLine}`, consoleValue);

  if (debugConsole) {
    const entry = document.createElement('div');
    entry.className = 'debug-console-entry';
    entry.style.whiteSpace = 'pre-wrap';
    entry.textContent = `[Log ID: ${id}] ${time}: ${location}\n${labelLine}${toJson(safeValue)}\n`;
    debugConsole.append(entry, document.createElement('hr'));
    debugConsole.scrollTop = debugConsole.scrollHeight;
  }
}

/** The root view hands over its on-screen console element (shown only in debug mode). */
export function attachDebugConsole(element: HTMLElement): void {
  debugConsole = element;
}

export function detachDebugConsole(): void {
  debugConsole = null;
}

/** Called on every navigation: both consoles start empty for the new screen. */
export function clearConsoles(): void {
  console.clear();
  if (debugConsole) debugConsole.replaceChildren();
}
