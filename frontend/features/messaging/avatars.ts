// Pictures the messaging screens fall back on.
import { defaultAvatar, fallBackToBundledAvatar } from '@core/app';

/** The saved-messages picture: a bookmark on the brand colour, drawn here so that it needs no file. */
export const SAVED_MESSAGES_IMAGE =
  'data:image/svg+xml;utf8,' +
  encodeURIComponent(
    '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 48 48"><defs><linearGradient id="g" x1="0" y1="0" x2="1" y2="1">' +
      '<stop offset="0" stop-color="#4a3cf0"/><stop offset="1" stop-color="#0e0086"/></linearGradient></defs>' +
      '<circle cx="24" cy="24" r="24" fill="url(#g)"/>' +
      '<path d="M17 13h14a2 2 0 0 1 2 2v20l-9-5.5L15 35V15a2 2 0 0 1 2-2z" fill="#fff"/></svg>',
  );

/** Only http(s) and our own bundled pictures are shown as images; anything else is the default. */
export function safeImage(address: string | null | undefined, fallback: string = defaultAvatar(45)): string {
  if (!address) return fallback;
  if (address.startsWith('/') && !address.startsWith('//')) return address;
  try {
    const url = new URL(address);
    return url.protocol === 'http:' || url.protocol === 'https:' ? url.href : fallback;
  } catch {
    return fallback;
  }
}

/** `@error` of a small avatar: the bundled default picture when the resources host cannot be reached. */
export function onAvatarError(event: Event): void {
  fallBackToBundledAvatar(event, 45);
}
