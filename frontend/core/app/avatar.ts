import { config } from '../config';

export type AvatarSize = 45 | 150 | 420;

/** The platform's default picture on the resources host. */
export function defaultAvatar(size: AvatarSize): string {
  return `${config.resourcesHost}/avatars/default-avatar-${size}.webp`;
}

/** The copy shipped with the client, shown when the resources host cannot be reached. */
export function bundledAvatar(size: AvatarSize): string {
  return `/avatars/default-avatar-${size}.webp`;
}

/** `@error` handler of an avatar image: fall back to the bundled picture once. */
export function fallBackToBundledAvatar(event: Event, size: AvatarSize): void {
  const image = event.target as HTMLImageElement;
  const fallback = new URL(bundledAvatar(size), window.location.href).href;
  if (image.src !== fallback) image.src = fallback;
}
