// Test helpers of the files feature (for *.spec.ts only): files with known bytes, hashes of what the
// platform serves, a record of the chunk requests the client sends, and a clean attachment store.
import { createHash } from 'node:crypto';
import { afterEach, beforeEach, vi } from 'vitest';
import type { ConsoleCapture } from '@core/testing/console';
import { signIn } from '@core/testing/platform';
import { usePlatformTest } from '@core/testing/session';
import { attachmentFileIds, deleteAttachmentFile } from '../fileStore';

export const MiB = 1024 * 1024;

/** Bytes that differ from file to file and from chunk to chunk (a seeded generator, not zeros). */
export function patternBytes(size: number, seed = 1): Uint8Array {
  const bytes = new Uint8Array(size);
  let state = (seed * 2654435761) >>> 0 || 1;
  for (let i = 0; i < size; i++) {
    state ^= state << 13;
    state ^= state >>> 17;
    state ^= state << 5;
    bytes[i] = state & 0xff;
  }
  return bytes;
}

export function fileOf(bytes: Uint8Array, name: string, type: string): File {
  return new File([bytes as BlobPart], name, { type });
}

export function sha256(bytes: Uint8Array | ArrayBuffer): string {
  return createHash('sha256').update(bytes instanceof ArrayBuffer ? new Uint8Array(bytes) : bytes).digest('hex');
}

/** The bytes the platform serves at `link` (no token needed). */
export async function servedBytes(link: string): Promise<{ bytes: Uint8Array; type: string | null }> {
  const response = await fetch(link);
  if (!response.ok) throw new Error(`GET ${link} answered ${response.status}`);
  return { bytes: new Uint8Array(await response.arrayBuffer()), type: response.headers.get('content-type') };
}

export interface ChunkCall {
  path: string;
  filename: string | null;
  chunkNum: number;
  totalChunks: number;
}

/**
 * Records every chunk request the page opens. `failChunks` holds chunk numbers whose next request is
 * sent to a path the platform does not know, so that the platform itself refuses it (404).
 */
export interface ChunkRecorder {
  calls: ChunkCall[];
  failChunks: Set<number>;
  restore(): void;
}

export function recordChunkRequests(): ChunkRecorder {
  const calls: ChunkCall[] = [];
  const failChunks = new Set<number>();
  const realOpen = XMLHttpRequest.prototype.open;
  const spy = vi.spyOn(XMLHttpRequest.prototype, 'open').mockImplementation(function (
    this: XMLHttpRequest,
    ...args: Parameters<XMLHttpRequest['open']>
  ) {
    const url = new URL(String(args[1]));
    if (url.pathname.includes('upload-chunks')) {
      const chunkNum = Number(url.searchParams.get('chunk_num'));
      calls.push({
        path: url.pathname,
        filename: url.searchParams.get('filename'),
        chunkNum,
        totalChunks: Number(url.searchParams.get('total_chunks')),
      });
      if (failChunks.delete(chunkNum)) args[1] = String(url).replace('upload-chunks/', 'no-such-endpoint/');
    }
    return (realOpen as (...a: unknown[]) => void).apply(this, args);
  });
  return { calls, failChunks, restore: () => spy.mockRestore() };
}

export async function clearAttachmentFiles(): Promise<void> {
  for (const id of await attachmentFileIds()) await deleteAttachmentFile(id);
}

/**
 * The hooks of the upload tests: each test starts signed in as alice with no local data and no
 * attachment files, its console captured and its chunk requests recorded.
 */
export function useUploadTest(): { output: ConsoleCapture; recorder: ChunkRecorder } {
  const output = usePlatformTest({
    prepare: async () => {
      await clearAttachmentFiles();
      await signIn();
    },
  });
  let current: ChunkRecorder | null = null;
  const recording = (): ChunkRecorder => {
    if (!current) throw new Error('chunk requests are recorded inside a test only');
    return current;
  };
  beforeEach(() => {
    current = recordChunkRequests();
  });
  afterEach(() => {
    current?.restore();
    current = null;
  });
  const recorder: ChunkRecorder = {
    get calls() {
      return recording().calls;
    },
    get failChunks() {
      return recording().failChunks;
    },
    restore: () => recording().restore(),
  };
  return { output, recorder };
}
