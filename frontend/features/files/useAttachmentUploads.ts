// The conversation screen's side of the resumable uploader: starts the uploads of a sent message,
// resumes those of a loaded conversation, shares the progress fractions, updates each message once
// per finished attachment (one update of a message at a time) and stops with the screen.
import { reactive, ref, type Ref } from 'vue';
import { log } from '@core/diagnostics';
import { applyUploadedMedia, completePendingAttachment, forgetMessageUploads, sweepOrphanFiles, uploadPendingAttachment } from './upload';
import { sameId } from './uploadLists';
import type { MessageMediaEntry, UploadableContent, UploadableMessage, UploadProgress } from './types';

type MessageId = UploadableMessage['message_id'];

export interface AttachmentUploadsOptions {
  /** The latest local copy of a message's content; the finished entry is merged into it. */
  currentContent?: (messageId: MessageId) => UploadableContent | undefined;
  /** Updates the message on the platform with `content` (and takes the answer into the screen). */
  updateMessage: (messageId: MessageId, content: UploadableContent, media: MessageMediaEntry) => Promise<unknown>;
  /** A failed upload or update; by default logged and passed on to the global error path. */
  onError?: (error: unknown, messageId: MessageId, mediaId: MessageMediaEntry['id']) => void;
}

export interface EntryProgress {
  bufferUploadedChunks: number;
  uploadedChunks: number;
}

export interface AttachmentUploads {
  bufferUploadedChunks: Ref<number>;
  uploadedChunks: Ref<number>;
  progressOf(mediaId: MessageMediaEntry['id']): EntryProgress | undefined;
  isUploading(mediaId: MessageMediaEntry['id']): boolean;
  start(message: UploadableMessage): Promise<void>;
  resume(messages: Iterable<UploadableMessage>): Promise<void>;
  forget(messageId: MessageId): Promise<void>;
  stop(): void;
}

function defaultOnError(error: unknown, messageId: MessageId, mediaId: MessageMediaEntry['id']): void {
  log({ message_id: messageId, id: mediaId, error: error instanceof Error ? error.message : error }, 'files - handleUploadinFile() error:');
  // Reaches error reporting through the unhandled-rejection path, once.
  void Promise.reject(error);
}

export function useAttachmentUploads(options: AttachmentUploadsOptions): AttachmentUploads {
  const bufferUploadedChunks = ref(0);
  const uploadedChunks = ref(0);
  const progress = reactive(new Map<string, EntryProgress>());
  const running = new Map<string, { messageId: MessageId; controller: AbortController; done: Promise<void> }>();
  const messageUpdates = new Map<string, Promise<void>>();
  /** Content this composable last sent per message, for callers that give no `currentContent`. */
  const sentContent = new Map<string, UploadableContent>();
  const onError = options.onError ?? defaultOnError;

  function onProgress(update: UploadProgress): void {
    bufferUploadedChunks.value = update.bufferUploadedChunks;
    uploadedChunks.value = update.uploadedChunks;
    progress.set(String(update.media_id), {
      bufferUploadedChunks: update.bufferUploadedChunks,
      uploadedChunks: update.uploadedChunks,
    });
  }

  /** Updates of one message run one after another, each on the content as it is by then. */
  function updateInTurn(message: UploadableMessage, media: MessageMediaEntry): Promise<void> {
    const key = String(message.message_id);
    const previous = messageUpdates.get(key) ?? Promise.resolve();
    const next = previous.then(async () => {
      const content = options.currentContent?.(message.message_id) ?? sentContent.get(key) ?? message.content;
      const updated = applyUploadedMedia(content, media);
      sentContent.set(key, updated);
      await options.updateMessage(message.message_id, updated, media);
    });
    messageUpdates.set(key, next.catch(() => undefined));
    return next;
  }

  function uploadEntry(message: UploadableMessage, media: MessageMediaEntry): Promise<void> {
    const key = `${message.message_id}/${media.id}`;
    const current = running.get(key);
    if (current) return current.done;
    const controller = new AbortController();
    const done = (async () => {
      try {
        const link = await uploadPendingAttachment(message.message_id, media.id, { signal: controller.signal, onProgress });
        if (!link || controller.signal.aborted) return;
        await updateInTurn(message, { ...media, status: 'upload', url: link });
        // Only now: a page closed before the update finds the link saved and updates on resume.
        await completePendingAttachment(message.message_id, media.id);
      } catch (error) {
        if (!controller.signal.aborted) onError(error, message.message_id, media.id);
      } finally {
        running.delete(key);
      }
    })();
    running.set(key, { messageId: message.message_id, controller, done });
    return done;
  }

  function uploadingEntries(message: UploadableMessage): MessageMediaEntry[] {
    return (message.content?.media ?? []).filter((entry) => entry?.status === 'uploading');
  }

  async function start(message: UploadableMessage): Promise<void> {
    await Promise.all(uploadingEntries(message).map((media) => uploadEntry(message, media)));
  }

  async function resume(messages: Iterable<UploadableMessage>): Promise<void> {
    void sweepOrphanFiles().catch((error) => log(error, 'files - sweepOrphanFiles() error:'));
    await Promise.all([...messages].map((message) => start(message)));
  }

  async function forget(messageId: MessageId): Promise<void> {
    const stopping: Promise<void>[] = [];
    for (const entry of running.values()) {
      if (!sameId(entry.messageId, messageId)) continue;
      entry.controller.abort();
      stopping.push(entry.done);
    }
    await Promise.all(stopping);
    await forgetMessageUploads(messageId);
  }

  function stop(): void {
    for (const entry of running.values()) entry.controller.abort();
  }

  return {
    bufferUploadedChunks,
    uploadedChunks,
    progressOf: (mediaId) => progress.get(String(mediaId)),
    isUploading: (mediaId) => [...running.keys()].some((key) => key.endsWith(`/${mediaId}`)),
    start,
    resume,
    forget,
    stop,
  };
}
