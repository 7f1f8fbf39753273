/** The scanner screen's text for a camera failure: "[" + name + "]: " and what it means. */
const CAMERA_ERROR_TEXTS: Record<string, string> = {
  NotAllowedError: 'you need to grant camera access permission',
  NotFoundError: 'no camera on this device',
  NotSupportedError: 'secure context required (HTTPS, localhost)',
  NotReadableError: 'is the camera already in use?',
  OverconstrainedError: 'installed cameras are not suitable',
  StreamApiNotSupportedError: 'Stream API is not supported in this browser',
  InsecureContextError: 'Camera access is only permitted in secure context. Use HTTPS or localhost rather than HTTP.',
};

export function cameraErrorMessage(error: unknown): string {
  const name = (error as { name?: string })?.name ?? 'Error';
  const message = (error as { message?: string })?.message ?? String(error);
  return `[${name}]: ${CAMERA_ERROR_TEXTS[name] ?? message}`;
}

/** An error with a name, for the conditions that getUserMedia itself cannot report. */
export function namedError(name: string, message: string): Error {
  const error = new Error(message);
  error.name = name;
  return error;
}
