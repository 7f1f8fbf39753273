import { describe, expect, it } from 'vitest';
import { config } from '../config';
import { defaultAvatar, fallBackToBundledAvatar } from './avatar';

describe('avatar fall-back', () => {
  it('swaps an avatar that failed to load, the default one of the resources host included, for the bundled copy once', () => {
    const image = document.createElement('img');
    image.src = defaultAvatar(150);
    expect(image.src.startsWith(config.resourcesHost)).toBe(true);
    fallBackToBundledAvatar({ target: image } as unknown as Event, 150);
    expect(image.src).toBe(`${window.location.origin}/avatars/default-avatar-150.webp`);
    const bundled = image.src;
    fallBackToBundledAvatar({ target: image } as unknown as Event, 150);
    expect(image.src).toBe(bundled);
  });
});
