// `window.velmoraFiles`, present only outside production builds: lets browser tests and the upload
// benchmark register and upload attachments without the conversation screen.
import { attachmentFileIds } from './fileStore';
import { pendingAttachment, placeholderOf, registerUploads } from './upload';
import { readUploadLists } from './uploadLists';
import { useAttachmentUploads } from './useAttachmentUploads';
import type { UploadableContent, UploadableMessage } from './types';

export interface FilesTestHook {
  /** Registers `files` for a message as a send does; yields the message's placeholder content. */
  register(messageId: number | string, files: FileList | File[]): Promise<UploadableMessage>;
  /** Uploads every "uploading" entry of `message`; yields the content after the last update. */
  upload(message: UploadableMessage): Promise<{ content: UploadableContent; errors: string[] }>;
  /** Stops the uploads started through this hook (as leaving the screen does). */
  stop(): void;
  lists: typeof readUploadLists;
  fileIds: typeof attachmentFileIds;
  /** The latest progress fractions. */
  progress(): { bufferUploadedChunks: number; uploadedChunks: number };
}

declare global {
  interface Window {
    velmoraFiles?: FilesTestHook;
  }
}

export function installFilesTestHook(): void {
  const contents = new Map<string, UploadableContent>();
  const errors: string[] = [];
  const uploads = useAttachmentUploads({
    currentContent: (id) => contents.get(String(id)),
    updateMessage: async (id, content) => {
      contents.set(String(id), content);
    },
    onError: (error) => errors.push(error instanceof Error ? error.message : String(error)),
  });
  window.velmoraFiles = {
    async register(messageId, files) {
      const attachments = Array.from(files as ArrayLike<File>, (file) => pendingAttachment(file));
      await registerUploads(messageId, attachments);
      return { message_id: messageId, content: { text: '', media: attachments.map(placeholderOf) } };
    },
    async upload(message) {
      contents.set(String(message.message_id), contents.get(String(message.message_id)) ?? message.content);
      errors.length = 0;
      await uploads.start(message);
      return { content: contents.get(String(message.message_id))!, errors: [...errors] };
    },
    stop: () => uploads.stop(),
    lists: readUploadLists,
    fileIds: attachmentFileIds,
    progress: () => ({ bufferUploadedChunks: uploads.bufferUploadedChunks.value, uploadedChunks: uploads.uploadedChunks.value }),
  };
}
