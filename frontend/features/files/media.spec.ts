import { describe, expect, it } from 'vitest';
import { config } from '@core/config';
import { isStoredMediaUrl, localUniqueId, mediaKind, mediaUploadName, needsMp4Conversion } from './media';

describe('media kind', () => {
  it.each([
    ['image/png', 'image'],
    ['image/svg+xml', 'image'],
    ['video/mp4', 'video'],
    ['video/quicktime', 'video'],
    ['audio/wav', 'audio'],
    ['audio/webm', 'audio'],
    ['application/pdf', 'file'],
    ['text/plain', 'file'],
    ['', 'file'],
    // The tests run in order: a text naming both kinds is the first that matches.
    ['application/x-image-video', 'image'],
    ['application/x-video-audio', 'video'],
  ])('%s is %s', (type, kind) => {
    expect(mediaKind(type)).toBe(kind);
  });
});

describe('local unique identifier', () => {
  it('grows strictly even when the clock stands still or goes back', () => {
    const now = 1_900_000_000_000;
    const ids = [now, now, now, now - 5000, now + 1].map((time) => parseInt(localUniqueId(time), 36));
    for (let i = 1; i < ids.length; i++) expect(ids[i]).toBeGreaterThan(ids[i - 1]);
    expect(ids[1]).toBe(ids[0] + 1);
  });

  it('is the millisecond clock written in base 36', () => {
    const later = 4_000_000_000_000;
    expect(localUniqueId(later)).toBe(later.toString(36));
  });
});

describe('upload names and routes', () => {
  it.each([
    ['velmora', 'image/png', 'velmora.png'],
    // Applied to every file, also to one that already ends in an extension.
    ['photo.jpg', 'image/jpeg', 'photo.jpg.jpeg'],
    ['rec_Dec_14_2026_10_36_05.wav', 'audio/wav', 'rec_Dec_14_2026_10_36_05.wav.wav'],
    ['notes', '', 'notes'],
  ])('a single-shot upload of %s (%s) is named %s', (name, type, expected) => {
    expect(mediaUploadName(name, type)).toBe(expected);
  });

  it.each([
    ['video/quicktime', true],
    ['video/webm', true],
    ['video/mp4', false],
    ['image/png', false],
    ['audio/mpeg', false],
    ['application/zip', false],
  ])('%s is converted to MP4: %s', (type, converted) => {
    expect(needsMp4Conversion(type)).toBe(converted);
  });

  it.each([
    [`${config.storageHost}/api-sfs/files/a1.1700000000.image.1080.1920.jpg`, true],
    [`${config.storageHost}/api-sfs/other/a1.jpg`, false],
    ['https://elsewhere.example/api-sfs/files/a1.jpg', false],
    ['blob:http://localhost/1234', false],
    ['', false],
    [undefined, false],
  ])('%s is a stored attachment: %s', (url, stored) => {
    expect(isStoredMediaUrl(url)).toBe(stored);
  });
});
