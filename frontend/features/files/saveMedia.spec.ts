import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { removeAllLocalData } from '@core/store';
import { signIn } from '@core/testing/platform';
import { usePlatformTest } from '@core/testing/session';
import { convertToMP4, saveMedia, uploadMedia } from './saveMedia';
import { fileOf, patternBytes, servedBytes, sha256 } from './testing/uploads';

usePlatformTest({ prepare: () => signIn() });
afterEach(() => vi.restoreAllMocks());

/** The file names of the "uploadfile" parts the page sends. */
function recordPartNames(): string[] {
  const names: string[] = [];
  const realSend = XMLHttpRequest.prototype.send;
  vi.spyOn(XMLHttpRequest.prototype, 'send').mockImplementation(function (this: XMLHttpRequest, body) {
    if (body instanceof FormData) names.push((body.get('uploadfile') as File).name);
    return realSend.call(this, body);
  });
  return names;
}

/** A one-second QuickTime video made by ffmpeg. */
function quickTimeVideo(): Uint8Array {
  const dir = mkdtempSync(join(tmpdir(), 'velmora-video-'));
  try {
    const out = join(dir, 'clip.mov');
    execFileSync('ffmpeg', ['-v', 'error', '-f', 'lavfi', '-i', 'testsrc=duration=1:size=64x48:rate=10', '-c:v', 'mpeg4', '-f', 'mov', out]);
    return new Uint8Array(readFileSync(out));
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

const PNG_1x1 =
  'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==';

describe('single-shot uploads', () => {
  it('stores a file under its name and subtype, also when the name has an extension', async () => {
    const names = recordPartNames();
    const bytes = patternBytes(5000, 41);
    const link = await saveMedia(fileOf(bytes, 'photo.jpg', 'image/jpeg'));
    expect(names).toEqual(['photo.jpg.jpeg']);
    expect(sha256((await servedBytes(link)).bytes)).toBe(sha256(bytes));
  });

  it('fetches an address first and sends its bytes as "velmora" with the fetched subtype', async () => {
    const names = recordPartNames();
    const link = await saveMedia(`data:image/png;base64,${PNG_1x1}`);
    expect(names).toEqual(['velmora.png']);
    const served = await servedBytes(link);
    expect(sha256(served.bytes)).toBe(sha256(Buffer.from(PNG_1x1, 'base64')));
    expect(served.type).toBe('image/png');
  });

  it('yields an empty link when no token is stored', async () => {
    await removeAllLocalData();
    expect(await saveMedia(fileOf(patternBytes(10), 'a.txt', 'text/plain'))).toBe('');
  });

  it('converts a QuickTime video to MP4 and stores an MP4 video as it is', async () => {
    const mov = quickTimeVideo();
    const converted = await uploadMedia(fileOf(mov, 'clip.mov', 'video/quicktime'));
    const servedMp4 = await servedBytes(converted);
    expect(servedMp4.type).toBe('video/mp4');
    // An MP4 file carries the "ftyp" box at offset 4.
    expect(new TextDecoder().decode(servedMp4.bytes.slice(4, 8))).toBe('ftyp');

    const names = recordPartNames();
    const kept = await uploadMedia(fileOf(servedMp4.bytes, 'again.mp4', 'video/mp4'));
    expect(names).toEqual(['again.mp4.mp4']);
    expect(sha256((await servedBytes(kept)).bytes)).toBe(sha256(servedMp4.bytes));
  }, 60000);

  it('names the part of a conversion by the file\'s own name', async () => {
    const names = recordPartNames();
    await convertToMP4(fileOf(patternBytes(100), 'notes.txt', 'text/plain'));
    expect(names).toEqual(['notes.txt']);
  });
});
