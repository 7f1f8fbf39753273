// The identity of this installation, sent with every sign-in so the user can tell sessions apart.

// Kept in the web view's own storage, outside the local store, so that signing out (which wipes the
// local store) does not make this installation look like a new device.
const DEVICE_KEY = 'velmora.device-id';

function randomId(): string {
  const bytes = new Uint8Array(16);
  crypto.getRandomValues(bytes);
  return Array.from(bytes, (byte) => byte.toString(16).padStart(2, '0')).join('');
}

export function stableDeviceIdentifier(storage: Storage | undefined = globalThis.localStorage): string {
  const stored = storage?.getItem(DEVICE_KEY);
  if (stored) return stored;
  const created = randomId();
  storage?.setItem(DEVICE_KEY, created);
  return created;
}

/** "Mac OS X 10_15_7", "Windows NT 10.0", "Linux x86_64", … from the engine's user agent. */
export function operatingSystemVersion(userAgent: string = globalThis.navigator?.userAgent ?? ''): string {
  const match = /\(([^;)]+)(?:;\s*([^;)]+))?/.exec(userAgent);
  if (!match) return 'unknown';
  const [, first, second] = match;
  if (/Macintosh/.test(first) && second) return second.replace(/^Intel\s+/, '');
  if (/^X11$/.test(first) && second) return second;
  return first;
}

/** The platform name: the desktop window and the web client both run as "web". */
export const PLATFORM_NAME = 'web';

export function deviceId(): string {
  return `${stableDeviceIdentifier()}_${PLATFORM_NAME}_${operatingSystemVersion()}`;
}

export function sessionName(device: string, now: number = Date.now()): string {
  return `${now}_${device}`;
}

/** The QR payload: client id, device id and session name joined by "$". */
export function qrPayload(clientId: string, device: string, session: string): string {
  return [clientId, device, session].join('$');
}

export interface QrApproval {
  clientId: string;
  deviceId: string;
  sessionName: string;
}

/** Exactly three non-empty parts, or nothing. */
export function parseQrPayload(text: string): QrApproval | null {
  const parts = text.split('$');
  if (parts.length !== 3 || parts.some((part) => !part)) return null;
  const [clientId, device, session] = parts;
  return { clientId, deviceId: device, sessionName: session };
}
