// Small pure helpers shared by every upload path: media kind, local identifiers, stored addresses.
import { config } from '@core/config';
import type { MediaKind } from './types';

/** Tested in this order: a type such as "image/svg+xml" is an image even though it says "xml". */
export function mediaKind(mimeType: string | null | undefined): MediaKind {
  const type = mimeType ?? '';
  if (type.includes('image')) return 'image';
  if (type.includes('video')) return 'video';
  if (type.includes('audio')) return 'audio';
  return 'file';
}

let lastIdTime = 0;

/** Millisecond clock in base 36, strictly growing from one call to the next within this page. */
export function localUniqueId(now: number = Date.now()): string {
  lastIdTime = now > lastIdTime ? now : lastIdTime + 1;
  return lastIdTime.toString(36);
}

/** Only video that is not already MP4 goes through the platform's conversion. */
export function needsMp4Conversion(mimeType: string): boolean {
  return mediaKind(mimeType) === 'video' && mimeType !== 'video/mp4';
}

/** The part after the slash of a MIME type ("png" of "image/png"); empty when there is none. */
export function mimeSubtype(mimeType: string): string {
  const slash = mimeType.indexOf('/');
  return slash < 0 ? '' : mimeType.slice(slash + 1).split(';')[0].trim();
}

/** A media upload is named the file's name, a full stop and the MIME subtype, also when it has one. */
export function mediaUploadName(name: string, mimeType: string): string {
  const subtype = mimeSubtype(mimeType);
  return subtype ? `${name}.${subtype}` : name;
}

/** An address on the storage host under files/: an attachment that is already stored. */
export function isStoredMediaUrl(url: unknown): boolean {
  if (typeof url !== 'string' || !url) return false;
  try {
    const address = new URL(url);
    return address.origin === new URL(config.storageHost).origin && /\/files\//.test(address.pathname);
  } catch {
    return false;
  }
}

/** A page-local address of the bytes (the preview of a picture); empty where the engine has none. */
export function localObjectUrl(file: Blob): string {
  return typeof URL.createObjectURL === 'function' ? URL.createObjectURL(file) : '';
}
