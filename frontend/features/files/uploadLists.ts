// The two stored lists the resumable uploader works from, kept as JSON text in the plain records
// `localFilesAttachments.attachmentsLocal` and `localAttachmentsFilesChunk.attachmentsChunkLocal`.
// They hold only small records (names, types, byte ranges, counters); the bytes live in fileStore.ts.
// Every change is a read-modify-write through one queue, so uploads running side by side never
// undo each other's progress.
import { log } from '@core/diagnostics';
import {
  ChunkProgressField,
  getChunkProgress,
  getUploadQueue,
  setChunkProgress,
  setUploadQueue,
  UploadQueueField,
} from '@core/store';
import type { MessageChunkProgress, PendingMessageUploads, UploadLists } from './types';

let queue: Promise<unknown> = Promise.resolve();

function serial<T>(operation: () => Promise<T>): Promise<T> {
  const result = queue.then(operation);
  queue = result.catch(() => undefined);
  return result;
}

function parseList<T>(stored: unknown, name: string): T[] {
  if (stored === null || stored === undefined) return [];
  if (Array.isArray(stored)) return stored as T[];
  if (typeof stored !== 'string') return [];
  try {
    const parsed: unknown = JSON.parse(stored);
    return Array.isArray(parsed) ? (parsed as T[]) : [];
  } catch (error) {
    log(error, `files - readUploadLists() ${name} is not JSON:`);
    return [];
  }
}

async function readRaw(): Promise<{ lists: UploadLists; texts: [string, string] }> {
  const chunkText = await getChunkProgress<unknown>(ChunkProgressField.attachmentsChunkLocal);
  const queueText = await getUploadQueue<unknown>(UploadQueueField.attachmentsLocal);
  const lists: UploadLists = {
    attachmentsChunkLocal: parseList<MessageChunkProgress>(chunkText, ChunkProgressField.attachmentsChunkLocal),
    attachmentsLocal: parseList<PendingMessageUploads>(queueText, UploadQueueField.attachmentsLocal),
  };
  return { lists, texts: [JSON.stringify(lists.attachmentsChunkLocal), JSON.stringify(lists.attachmentsLocal)] };
}

/** Both lists; a missing or empty value reads as an empty list. */
export function readUploadLists(): Promise<UploadLists> {
  return serial(async () => (await readRaw()).lists);
}

/**
 * Applies `change` to the current lists and writes what changed: the chunk list first, then the
 * attachment list, so that a newly registered attachment never appears before its progress record.
 */
export function updateUploadLists<T>(change: (lists: UploadLists) => T): Promise<T> {
  return serial(async () => {
    const { lists, texts } = await readRaw();
    const result = change(lists);
    const chunkText = JSON.stringify(lists.attachmentsChunkLocal);
    const queueText = JSON.stringify(lists.attachmentsLocal);
    if (chunkText !== texts[0]) await setChunkProgress(ChunkProgressField.attachmentsChunkLocal, chunkText);
    if (queueText !== texts[1]) await setUploadQueue(UploadQueueField.attachmentsLocal, queueText);
    return result;
  });
}

export function sameId(a: unknown, b: unknown): boolean {
  return String(a) === String(b);
}
