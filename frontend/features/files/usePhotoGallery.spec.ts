import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { openStore, removeAllLocalData } from '@core/store';
import { signIn, usePlatformHosts } from '@core/testing/platform';
import { captureConsole, type ConsoleCapture } from '@core/testing/console';
import { CaptureCancelled, type CameraCapture } from './camera';
import { usePhotoGallery } from './usePhotoGallery';
import { fileOf, patternBytes, servedBytes, sha256 } from './testing/uploads';

let output: ConsoleCapture;
let addresses = 0;

beforeAll(async () => {
  await openStore();
});
beforeEach(() => {
  output = captureConsole();
  // jsdom has no object URLs; number them so that each file gets its own address.
  URL.createObjectURL = vi.fn(() => `blob:test/${++addresses}`);
});
afterEach(() => output.restore());

const jpegCamera: CameraCapture = async () => ({ base64String: btoa('\xff\xd8\xff\xe0fake'), format: 'jpeg' });
const picture = (name: string) => fileOf(patternBytes(20), name, 'image/png');

describe('camera capture', () => {
  it('makes a "velmora_photo" file of the reported format and opens the editor on it', async () => {
    const gallery = usePhotoGallery({ capture: jpegCamera });
    const file = await gallery.takePhoto();
    expect(file?.name).toBe('velmora_photo');
    expect(file?.type).toBe('image/jpeg');
    expect(new Uint8Array(await file!.arrayBuffer()).slice(0, 3)).toEqual(new Uint8Array([0xff, 0xd8, 0xff]));
    expect(gallery.select_photo.value).toEqual({ id: 0, url: gallery.photo.value });
    expect(gallery.visible.value).toBe(true);
  });

  it('appends each multi capture with a fresh identifier', async () => {
    const gallery = usePhotoGallery({ capture: jpegCamera });
    await gallery.takePhotoMulti();
    await gallery.takePhotoMulti();
    const ids = gallery.array_files_url.value.map((entry) => entry.id);
    expect(ids).toHaveLength(2);
    expect(new Set(ids).size).toBe(2);
  });

  it.each([
    ['cancelled', async () => Promise.reject(new CaptureCancelled()), 'User cancelled photos app'],
    ['failing', async () => Promise.reject(new Error('no camera found')), 'no camera found'],
  ])('returns nothing from a %s capture and logs why', async (_case, capture, logged) => {
    const gallery = usePhotoGallery({ capture: capture as CameraCapture });
    expect(await gallery.takePhoto()).toBeUndefined();
    expect(gallery.visible.value).toBe(false);
    expect(output.text()).toContain(logged);
    if (logged !== 'User cancelled photos app') expect(output.withLabel('Error in usePhotoGallery:')).toHaveLength(1);
  });
});

describe('choosing and editing', () => {
  it('opens the editor on a single chosen file, but not on several', () => {
    const one = usePhotoGallery();
    one.video.value = 'https://x/old.mp4';
    one.uploadFiles([picture('a.png')]);
    expect(one.video.value).toBe('');
    expect(one.visible.value).toBe(true);
    expect(one.select_photo.value).toEqual(one.array_files_url.value[0]);

    const several = usePhotoGallery();
    several.uploadFiles([picture('a.png'), picture('b.png')]);
    expect(several.array_files_url.value).toHaveLength(2);
    expect(several.visible.value).toBe(false);
  });

  it('puts the edited image in place of the entry being edited', async () => {
    const gallery = usePhotoGallery();
    gallery.addPhoto([picture('a.png'), picture('b.png')]);
    const [first, second] = gallery.array_files_url.value;
    const [firstUrl, secondUrl] = [first.url, second.url];
    gallery.editPhoto(second);
    await gallery.handleProcess(new Blob([new Uint8Array(4)], { type: 'image/jpeg' }));
    expect(gallery.array_files_url.value[0].url).toBe(firstUrl);
    expect(gallery.array_files_url.value[1].url).not.toBe(secondUrl);
    expect(gallery.visible.value).toBe(false);
  });

  it('makes the edited image the photo when there is no gallery list', async () => {
    const gallery = usePhotoGallery();
    gallery.uploadPhoto([picture('a.png')]);
    const before = gallery.photo.value;
    await gallery.handleProcess(new Blob([new Uint8Array(4)], { type: 'image/png' }));
    expect(gallery.photo.value).not.toBe(before);
    expect(gallery.select_photo.value?.url).toBe(gallery.photo.value);
  });

  it('removes an entry by its identifier and keeps the kind of a single chosen file', () => {
    const gallery = usePhotoGallery();
    gallery.addPhoto([picture('a.png'), picture('b.png')]);
    gallery.deletePhoto(gallery.array_files_url.value[0]);
    expect(gallery.array_files_url.value).toHaveLength(1);
    const doc = fileOf(patternBytes(5), 'doc.pdf', 'application/pdf');
    gallery.uploadAllTypeFiles([doc]);
    expect(gallery.file_download.value).toEqual({ type: 'file', file: doc });
  });
});

describe('uploads from the gallery', () => {
  beforeEach(async () => {
    usePlatformHosts();
    await removeAllLocalData();
    await signIn();
  });

  it('stores an MP4 video as it is and ignores a chosen file that is not a video', async () => {
    const gallery = usePhotoGallery();
    await gallery.uploadvideo([picture('not-a-video.png')]);
    expect(gallery.video.value).toBe('');
    const bytes = patternBytes(3000, 51);
    await gallery.uploadvideo([fileOf(bytes, 'clip.mp4', 'video/mp4')]);
    expect(sha256((await servedBytes(gallery.video.value)).bytes)).toBe(sha256(bytes));
    expect(gallery.visible.value).toBe(true);
  });

  it('uploads an edited video and takes its link', async () => {
    const gallery = usePhotoGallery();
    const bytes = patternBytes(4000, 52);
    await gallery.handleProcess(new File([bytes as BlobPart], 'edited', { type: 'video/mp4' }));
    expect(gallery.video.value).toMatch(/\/api-sfs\/files\//);
    expect(sha256((await servedBytes(gallery.video.value)).bytes)).toBe(sha256(bytes));
  });

  it('replaces every entry address by its stored link, one after the other', async () => {
    const gallery = usePhotoGallery();
    const png = 'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==';
    const entries = [
      { id: 'a', url: `data:image/png;base64,${png}` },
      { id: 'b', url: `data:image/png;base64,${png}` },
    ];
    const saved = await gallery.saveMediaArray(entries);
    expect(saved.map((entry) => entry.id)).toEqual(['a', 'b']);
    for (const entry of saved) expect(entry.url).toMatch(/^http:\/\/127\.0\.0\.1:\d+\/api-sfs\/files\//);
  });
});
