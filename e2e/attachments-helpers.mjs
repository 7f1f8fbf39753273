// Helpers of the attachment browser tests: files with known bytes, the chunk requests a page sends,
// holding a chunk back so that a page can be closed right after the chunks before it were accepted.
import { execFileSync } from 'node:child_process';
import { createHash, randomBytes } from 'node:crypto';

export const MiB = 1024 * 1024;

export function sha256(bytes) {
  return createHash('sha256').update(bytes).digest('hex');
}

export function randomFile(name, size, mimeType = 'application/octet-stream') {
  return { name, mimeType, buffer: randomBytes(size) };
}

/** The bytes the platform serves at `link`. */
export async function servedBytes(link) {
  const response = await fetch(link);
  if (!response.ok) throw new Error(`GET ${link}: ${response.status}`);
  return Buffer.from(await response.arrayBuffer());
}

function chunkOf(request) {
  const url = new URL(request.url());
  if (request.method() !== 'POST' || !url.pathname.includes('/upload-chunks/')) return null;
  return { filename: url.searchParams.get('filename'), chunkNum: Number(url.searchParams.get('chunk_num')), total: Number(url.searchParams.get('total_chunks')) };
}

/** Every chunk request of `context` whose answer arrived, in order. */
export function recordChunks(context) {
  const answered = [];
  context.on('requestfinished', async (request) => {
    const chunk = chunkOf(request);
    if (!chunk) return;
    const response = await request.response();
    answered.push({ ...chunk, status: response?.status() });
  });
  return answered;
}

/**
 * Holds back every chunk request numbered `chunkNum` or later (they never reach the platform) and
 * resolves when the first of them was made: the chunks before it have been accepted by then.
 */
export async function holdChunksFrom(context, chunkNum) {
  let reached;
  const held = new Promise((resolve) => (reached = resolve));
  await context.route('**/upload-chunks/**', async (route) => {
    const chunk = chunkOf(route.request());
    if (chunk && chunk.chunkNum >= chunkNum) {
      reached(chunk);
      return; // never answered: the page is closed while it waits
    }
    await route.continue();
  });
  return { held, release: () => context.unroute('**/upload-chunks/**') };
}

/** A PNG picture of `width` x `height` made by ffmpeg. */
export function pngPicture(name, width, height) {
  const buffer = execFileSync('ffmpeg', ['-v', 'error', '-f', 'lavfi', '-i', `testsrc=size=${width}x${height}`, '-frames:v', '1', '-f', 'image2pipe', '-c:v', 'png', '-']);
  return { name, mimeType: 'image/png', buffer };
}

/** Width and height from a PNG's header. */
export function pngSize(bytes) {
  return { width: bytes.readUInt32BE(16), height: bytes.readUInt32BE(20) };
}
