// The resumable attachment uploader of conversations. A chosen file becomes a pending attachment;
// after its message is created the file's bytes go to the attachment file store and the small
// records to the two stored lists; then the chunks are sliced from the stored Blob one at a time and
// sent strictly in order, and the progress record advances after every accepted chunk.
import { log } from '@core/diagnostics';
import {
  uploadMediaChunk,
  uploadMediaChunkConvert,
  type ChunkRequest,
} from './api';
import { chunkFraction, chunkRanges } from './chunks';
import { attachmentFileIds, deleteAttachmentFile, getAttachmentFile, putAttachmentFile } from './fileStore';
import { localObjectUrl, localUniqueId, mediaKind, needsMp4Conversion } from './media';
import { sameId, updateUploadLists, readUploadLists } from './uploadLists';
import type {
  ChunkProgressRecord,
  MessageMediaEntry,
  PendingAttachment,
  StoredPendingAttachment,
  UploadableContent,
  UploadableMessage,
  UploadLists,
  UploadProgress,
  UploadResult,
} from './types';

export const MISSING_FILE_MESSAGE = 'The file of this attachment is no longer on this device';
export const NO_LINK_MESSAGE = 'The platform accepted the last chunk but sent no link';

type MessageId = UploadableMessage['message_id'];
type MediaId = MessageMediaEntry['id'];

// --- choosing ----------------------------------------------------------------------------------------

/** A pending attachment for one file; nothing is read yet. */
export function pendingAttachment(file: Blob & { name?: string }): PendingAttachment {
  const type = mediaKind(file.type);
  return {
    id: localUniqueId(),
    type,
    url: type === 'image' ? localObjectUrl(file) : file,
    chunks_list: chunkRanges(file.size),
    file: { name: file.name || 'velmora', type: file.type, size: file.size },
    source: file,
  };
}

/** Builds one pending attachment per chosen file; appends them to `attachments` when given. */
export function uploadAllTypeFiles(files: FileList | Iterable<File>, attachments?: PendingAttachment[]): PendingAttachment[] {
  const added = Array.from(files as Iterable<File>, (file) => pendingAttachment(file));
  attachments?.push(...added);
  return added;
}

/** The editor's result becomes both the preview and the bytes that are uploaded. */
export function replaceAttachmentSource(attachment: PendingAttachment, edited: Blob): PendingAttachment {
  releaseAttachment(attachment);
  const type = edited.type || attachment.file.type;
  const source = edited.type ? edited : new Blob([edited], { type });
  attachment.source = source;
  attachment.url = mediaKind(type) === 'image' ? localObjectUrl(source) : source;
  attachment.chunks_list = chunkRanges(source.size);
  attachment.file = { ...attachment.file, type, size: source.size };
  attachment.type = mediaKind(type);
  return attachment;
}

export function releaseAttachment(attachment: PendingAttachment): void {
  if (typeof attachment.url === 'string' && attachment.url.startsWith('blob:')) URL.revokeObjectURL(attachment.url);
}

/** The entry that stands for the attachment in the message until it is uploaded. */
export function placeholderOf(attachment: Pick<PendingAttachment, 'id' | 'type'>): MessageMediaEntry {
  return { id: attachment.id, type: attachment.type, status: 'uploading' };
}

export function storedForm(attachment: PendingAttachment): StoredPendingAttachment {
  return { id: attachment.id, type: attachment.type, chunks_list: attachment.chunks_list, file: attachment.file };
}

/** A copy of `content` whose media entry with the same `id` is replaced by `media`. */
export function applyUploadedMedia(content: UploadableContent, media: MessageMediaEntry): UploadableContent {
  return {
    ...content,
    media: (content.media ?? []).map((entry) => (sameId(entry.id, media.id) ? { ...entry, ...media } : entry)),
  };
}

// --- registration after send -----------------------------------------------------------------------

/** Ids whose bytes are being stored right now: not yet in the lists, but not orphans either. */
const registering = new Set<string>();

/**
 * Keeps the attachments of a just created (or edited) message for upload: bytes first, then the
 * progress records with `chunk_num` 0, then the pending attachments. Attachments of a message that
 * already has pending ones join its records.
 */
export async function registerUploads(messageId: MessageId, attachments: PendingAttachment[]): Promise<void> {
  if (attachments.length === 0) return;
  for (const attachment of attachments) registering.add(attachment.id);
  try {
    for (const attachment of attachments) {
      const source = attachment.source ?? (attachment.url instanceof Blob ? attachment.url : null);
      if (!source) throw new Error(`registerUploads: attachment ${attachment.id} carries no file`);
      await putAttachmentFile(attachment.id, source);
    }
    await addToLists(messageId, attachments);
  } finally {
    for (const attachment of attachments) registering.delete(attachment.id);
  }
  log(
    { message_id: messageId, media: attachments.map((a) => ({ id: a.id, type: a.type, size: a.file.size })) },
    'files - registerUploads() registered:',
  );
}

function addToLists(messageId: MessageId, attachments: PendingAttachment[]): Promise<void> {
  return updateUploadLists((lists) => {
    let progress = lists.attachmentsChunkLocal.find((entry) => sameId(entry.message_id, messageId));
    if (!progress) lists.attachmentsChunkLocal.push((progress = { message_id: messageId, media: [] }));
    let pending = lists.attachmentsLocal.find((entry) => sameId(entry.message_id, messageId));
    if (!pending) lists.attachmentsLocal.push((pending = { message_id: messageId, media: [] }));
    for (const attachment of attachments) {
      progress.media = progress.media.filter((record) => !sameId(record.id, attachment.id));
      progress.media.push({ id: attachment.id, chunk_num: 0 });
      pending.media = pending.media.filter((stored) => !sameId(stored.id, attachment.id));
      pending.media.push(storedForm(attachment));
    }
  });
}

/**
 * Deletes stored bytes that no pending attachment names any more: left behind when the records were
 * removed without this module (logout clears the store) or when the page closed between the steps.
 */
export async function sweepOrphanFiles(): Promise<number> {
  // Ids first, lists second: a file listed here is then either in the lists or still registering.
  const ids = await attachmentFileIds();
  const { attachmentsLocal } = await readUploadLists();
  const wanted = new Set(attachmentsLocal.flatMap((entry) => entry.media.map((stored) => String(stored.id))));
  const orphans = ids.filter((id) => !wanted.has(id) && !registering.has(id));
  for (const id of orphans) await deleteAttachmentFile(id);
  return orphans.length;
}

// --- uploading -------------------------------------------------------------------------------------

function findPending(lists: UploadLists, messageId: MessageId, mediaId: MediaId) {
  const attachment = lists.attachmentsLocal
    .find((entry) => sameId(entry.message_id, messageId))
    ?.media.find((stored) => sameId(stored.id, mediaId));
  const progress = lists.attachmentsChunkLocal
    .find((entry) => sameId(entry.message_id, messageId))
    ?.media.find((record) => sameId(record.id, mediaId));
  return { attachment, progress };
}

function saveProgress(messageId: MessageId, mediaId: MediaId, record: Omit<ChunkProgressRecord, 'id'>): Promise<void> {
  return updateUploadLists((lists) => {
    let entry = lists.attachmentsChunkLocal.find((item) => sameId(item.message_id, messageId));
    if (!entry) lists.attachmentsChunkLocal.push((entry = { message_id: messageId, media: [] }));
    const existing = entry.media.find((item) => sameId(item.id, mediaId));
    if (existing) Object.assign(existing, record);
    else entry.media.push({ id: String(mediaId), ...record });
  });
}

/** Video that is not MP4 is converted once assembled; everything else is stored as it is. */
export function chunkEndpointFor(mimeType: string): typeof uploadMediaChunk {
  return needsMp4Conversion(mimeType) ? uploadMediaChunkConvert : uploadMediaChunk;
}

export interface UploadOptions {
  signal?: AbortSignal;
  onProgress?: (progress: UploadProgress) => void;
}

/**
 * The platform tells chunked uploads apart by caller, file name, chunk count and endpoint only: two
 * uploads of this page that agree on all of these would overwrite each other's chunks, so they take
 * turns.
 */
const uploadTurns = new Map<string, Promise<void>>();

function inTurn<T>(key: string, work: () => Promise<T>): Promise<T> {
  const previous = uploadTurns.get(key) ?? Promise.resolve();
  const result = previous.then(work);
  const tail = result.then(
    () => undefined,
    () => undefined,
  );
  uploadTurns.set(key, tail);
  void tail.then(() => {
    if (uploadTurns.get(key) === tail) uploadTurns.delete(key);
  });
  return result;
}

/** The platform's answer when a resumed upload starts past what it holds (it lost or replaced it). */
function isMissingEarlierChunk(error: unknown): boolean {
  const answer = (error as { response?: { status?: number; data?: unknown } })?.response;
  return answer?.status === 400 && typeof answer.data === 'object' && answer.data !== null && 'chunk_num' in answer.data;
}

/**
 * Sends the chunks of one pending attachment that the platform has not accepted yet and yields the
 * storage link. Yields nothing when this device holds no such attachment, when the signal was aborted
 * or when no token is stored; a refused chunk throws. The link is saved with the progress, so that an
 * upload that ended before its message was updated is not sent again.
 */
export async function uploadPendingAttachment(
  messageId: MessageId,
  mediaId: MediaId,
  options: UploadOptions = {},
): Promise<string | undefined> {
  const { attachment } = findPending(await readUploadLists(), messageId, mediaId);
  if (!attachment) return undefined;
  const key = [needsMp4Conversion(attachment.file.type), attachment.file.name, attachment.chunks_list.length].join('|');
  return inTurn(key, () => sendPendingChunks(messageId, mediaId, options));
}

async function sendPendingChunks(
  messageId: MessageId,
  mediaId: MediaId,
  { signal, onProgress }: UploadOptions,
): Promise<string | undefined> {
  // Read again inside the turn: an earlier turn may have been this very attachment.
  const { attachment, progress } = findPending(await readUploadLists(), messageId, mediaId);
  if (!attachment || signal?.aborted) return undefined;
  const total = attachment.chunks_list.length;
  const report = (bufferUploadedChunks: number, uploadedChunks: number) =>
    onProgress?.({ message_id: messageId, media_id: mediaId, bufferUploadedChunks, uploadedChunks });
  if (progress?.link) {
    report(1, 1);
    return progress.link;
  }
  const file = await getAttachmentFile(attachment.id);
  if (!file) throw new Error(MISSING_FILE_MESSAGE);
  const send = chunkEndpointFor(attachment.file.type);
  let first = Math.min(Math.max(0, progress?.chunk_num ?? 0), total - 1);
  log({ message_id: messageId, id: attachment.id, from: first, total }, 'files - handleUploadinFile() start:');

  for (let index = first; index < total; index++) {
    if (signal?.aborted) return undefined;
    const fraction = chunkFraction(index, total);
    report(fraction, index === 0 ? 0 : chunkFraction(index - 1, total));
    const { start, end } = attachment.chunks_list[index];
    const request: ChunkRequest = {
      chunk: file.slice(start, end, attachment.file.type),
      fileName: attachment.file.name,
      chunkNum: index,
      totalChunks: total,
    };
    let answer;
    try {
      answer = await send(request, signal);
    } catch (error) {
      // The platform no longer holds the chunks this device counted on: send the file again, once.
      if (index === first && first > 0 && isMissingEarlierChunk(error)) {
        log({ message_id: messageId, id: attachment.id, from: first }, 'files - handleUploadinFile() restart:');
        await saveProgress(messageId, mediaId, { chunk_num: 0 });
        first = 0;
        index = -1;
        continue;
      }
      throw error;
    }
    if (!answer) return undefined;
    if (index < total - 1) {
      await saveProgress(messageId, mediaId, { chunk_num: index + 1 });
      report(fraction, fraction);
      continue;
    }
    const link = answer.data?.link;
    if (typeof link !== 'string' || !link) throw new Error(NO_LINK_MESSAGE);
    await saveProgress(messageId, mediaId, { chunk_num: total, link });
    report(1, 1);
    log({ message_id: messageId, id: attachment.id, link }, 'files - handleUploadinFile() done:');
    return link;
  }
  return undefined;
}

/** The attachment leaves both lists (with its message's last one, the message's records go) and its bytes go. */
export async function completePendingAttachment(messageId: MessageId, mediaId: MediaId): Promise<void> {
  await updateUploadLists((lists) => {
    const pending = lists.attachmentsLocal.find((entry) => sameId(entry.message_id, messageId));
    if (pending) pending.media = pending.media.filter((stored) => !sameId(stored.id, mediaId));
    const progress = lists.attachmentsChunkLocal.find((entry) => sameId(entry.message_id, messageId));
    if (progress) progress.media = progress.media.filter((record) => !sameId(record.id, mediaId));
    if (!pending || pending.media.length === 0) {
      lists.attachmentsLocal = lists.attachmentsLocal.filter((entry) => !sameId(entry.message_id, messageId));
      lists.attachmentsChunkLocal = lists.attachmentsChunkLocal.filter((entry) => !sameId(entry.message_id, messageId));
    }
  });
  await deleteAttachmentFile(String(mediaId));
}

/**
 * Uploads the pending attachment behind one `uploading` media entry of a message and yields the
 * message's content with that entry done; the attachment then leaves the stored lists.
 */
export async function handleUploadinFile(
  message: UploadableMessage,
  media: MessageMediaEntry,
  options: UploadOptions = {},
): Promise<UploadResult | undefined> {
  const link = await uploadPendingAttachment(message.message_id, media.id, options);
  if (!link) return undefined;
  const done: MessageMediaEntry = { ...media, status: 'upload', url: link };
  await completePendingAttachment(message.message_id, media.id);
  return { message_id: message.message_id, new_content: applyUploadedMedia(message.content, done), media: done };
}

/** A deleted message: its records leave both lists and its attachments' bytes go. */
export async function forgetMessageUploads(messageId: MessageId): Promise<void> {
  const ids = await updateUploadLists((lists) => {
    const pending = lists.attachmentsLocal.find((entry) => sameId(entry.message_id, messageId));
    const progress = lists.attachmentsChunkLocal.find((entry) => sameId(entry.message_id, messageId));
    lists.attachmentsLocal = lists.attachmentsLocal.filter((entry) => entry !== pending);
    lists.attachmentsChunkLocal = lists.attachmentsChunkLocal.filter((entry) => entry !== progress);
    return [...(pending?.media ?? []).map((stored) => stored.id), ...(progress?.media ?? []).map((record) => record.id)];
  });
  for (const id of new Set(ids)) await deleteAttachmentFile(String(id));
}
