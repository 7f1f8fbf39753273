// Makes a loggable copy of any value with every credential replaced, so that no token, code or key
// reaches the console or the on-screen console in the clear.

export const REDACTED = '[redacted]';

const secretKeys = new Set(
  ['access', 'refresh', 'access_token', 'refresh_token', 'token', 'verify_token', 'authorization'].map((key) =>
    key.toLowerCase(),
  ),
);

const MAX_DEPTH = 8;

export function isSecretKey(key: string): boolean {
  return secretKeys.has(key.toLowerCase());
}

function redactSecretValue(value: unknown): unknown {
  // An empty value carries no secret and tells the reader that the credential was missing.
  if (value === null || value === undefined || value === '') return value;
  return REDACTED;
}

function redactString(text: string, depth: number, seen: WeakSet<object>): string {
  let result = text.replace(/\bBearer\s+[^\s"',]+/g, `Bearer ${REDACTED}`);
  const trimmed = result.trim();
  // Request bodies travel as JSON text inside axios configs: look inside them too.
  if ((trimmed.startsWith('{') && trimmed.endsWith('}')) || (trimmed.startsWith('[') && trimmed.endsWith(']'))) {
    try {
      const parsed: unknown = JSON.parse(trimmed);
      result = JSON.stringify(redactValue(parsed, depth + 1, seen));
    } catch {
      // Not JSON after all: keep the text.
    }
  }
  return result;
}

interface AxiosLikeError {
  isAxiosError: true;
  name?: string;
  message?: string;
  code?: string;
  status?: number;
  config?: unknown;
  response?: { status?: number; statusText?: string; data?: unknown; headers?: unknown; config?: unknown };
}

function isAxiosLikeError(value: object): value is AxiosLikeError {
  return (value as { isAxiosError?: unknown }).isAxiosError === true;
}

function isAxiosLikeResponse(value: object): boolean {
  return 'config' in value && 'request' in value && 'statusText' in value &&
    typeof (value as { status?: unknown }).status === 'number';
}

function pickConfig(config: unknown): unknown {
  if (!config || typeof config !== 'object') return config;
  const c = config as Record<string, unknown>;
  return { method: c.method, baseURL: c.baseURL, url: c.url, params: c.params, headers: c.headers, data: c.data };
}

function plainEntries(value: object): Array<[string, unknown]> {
  // Headers objects of axios keep their fields as own properties; DOM objects and requests are skipped.
  if (typeof (value as { toJSON?: unknown }).toJSON === 'function' && !(value instanceof Date)) {
    try {
      const json = (value as { toJSON: () => unknown }).toJSON();
      if (json && typeof json === 'object') return Object.entries(json as Record<string, unknown>);
      return [['value', json]];
    } catch {
      return [];
    }
  }
  return Object.entries(value);
}

export function redactValue(value: unknown, depth = 0, seen: WeakSet<object> = new WeakSet()): unknown {
  if (typeof value === 'string') return redactString(value, depth, seen);
  if (value === null || typeof value !== 'object') return value;
  if (depth > MAX_DEPTH) return '[…]';
  if (seen.has(value)) return '[circular]';
  seen.add(value);
  try {
    if (value instanceof Date) return value;
    if (typeof Node !== 'undefined' && value instanceof Node) return `[${value.nodeName}]`;
    if (typeof XMLHttpRequest !== 'undefined' && value instanceof XMLHttpRequest) return '[XMLHttpRequest]';
    if (Array.isArray(value)) return value.map((item) => redactValue(item, depth + 1, seen));
    if (isAxiosLikeError(value)) {
      return redactValue(
        {
          name: value.name,
          message: value.message,
          code: value.code,
          status: value.response?.status ?? value.status,
          config: pickConfig(value.config),
          response: value.response && {
            status: value.response.status,
            statusText: value.response.statusText,
            headers: value.response.headers,
            data: value.response.data,
          },
        },
        depth + 1,
        seen,
      );
    }
    if (value instanceof Error) {
      const copy: Record<string, unknown> = { name: value.name, message: redactString(value.message, depth, seen) };
      for (const [key, item] of Object.entries(value)) {
        copy[key] = isSecretKey(key) ? redactSecretValue(item) : redactValue(item, depth + 1, seen);
      }
      if (value.stack) copy.stack = value.stack;
      return copy;
    }
    if (isAxiosLikeResponse(value)) {
      // An axios response: its request object is large and says nothing the rest does not.
      const response = value as { status: number; statusText?: string; headers?: unknown; data?: unknown; config?: unknown };
      return redactValue(
        { status: response.status, statusText: response.statusText, headers: response.headers, data: response.data, config: pickConfig(response.config) },
        depth + 1,
        seen,
      );
    }
    const copy: Record<string, unknown> = {};
    for (const [key, item] of plainEntries(value)) {
      copy[key] = isSecretKey(key) ? redactSecretValue(item) : redactValue(item, depth + 1, seen);
    }
    return copy;
  } finally {
    seen.delete(value);
  }
}
