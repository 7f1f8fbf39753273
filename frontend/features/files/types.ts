// Records of the files feature: stored files of both back ends, pending chat attachments and the
// message media entries they turn into.

export type MediaKind = 'image' | 'video' | 'audio' | 'file';

/** The two file store back ends: "Simple FS" on the storage host, "Distributed FS" on the DFS host. */
export type Backend = 'SFS' | 'DFS';

export interface StoredFile {
  id: string | number;
  filename: string;
  link: string;
  size: number;
  creation_date: number;
  /** SFS only. */
  expire_date?: string;
}

/** A chunk of a pending attachment: the byte range [start, end) of its file in the attachment file store. */
export interface ChunkRef {
  start: number;
  end: number;
}

export interface PendingFileInfo {
  name: string;
  type: string;
  size: number;
}

/** One file chosen for a chat message. */
export interface PendingAttachment {
  /** Local unique identifier; also the key of its bytes in the attachment file store. */
  id: string;
  type: MediaKind;
  /** Images: an object URL for the preview; other kinds: the file itself. Never stored. */
  url: string | Blob;
  chunks_list: ChunkRef[];
  file: PendingFileInfo;
  /** The bytes while this page holds them; never written to the stored lists. */
  source?: Blob;
}

/** What the stored list keeps of a pending attachment: everything but the page-local parts. */
export type StoredPendingAttachment = Omit<PendingAttachment, 'url' | 'source'>;

/** Entry of a chat message's `content.media`. */
export interface MessageMediaEntry {
  id: string | number;
  type: MediaKind | string;
  status?: 'uploading' | 'upload' | 'loading' | string;
  url?: string;
  poster?: string;
  [extra: string]: unknown;
}

export interface UploadableContent {
  media?: MessageMediaEntry[];
  [field: string]: unknown;
}

/** The part of a message record the uploader reads. */
export interface UploadableMessage {
  message_id: number | string;
  content: UploadableContent;
}

/** `localFilesAttachments.attachmentsLocal`: the attachments of one message still to upload. */
export interface PendingMessageUploads {
  message_id: number | string;
  media: StoredPendingAttachment[];
}

/**
 * `localAttachmentsFilesChunk.attachmentsChunkLocal`: per attachment, `chunk_num` = how many chunks the
 * platform has accepted (0 before the first), and the storage link once the last one was accepted.
 */
export interface ChunkProgressRecord {
  id: string;
  chunk_num: number;
  link?: string;
}

export interface MessageChunkProgress {
  message_id: number | string;
  media: ChunkProgressRecord[];
}

export interface UploadLists {
  attachmentsLocal: PendingMessageUploads[];
  attachmentsChunkLocal: MessageChunkProgress[];
}

export interface UploadProgress {
  message_id: number | string;
  media_id: string | number;
  /** (g + 1) / n for the chunk g being sent, two decimals. */
  bufferUploadedChunks: number;
  /** Accepted chunks / n, two decimals; 1 when done. */
  uploadedChunks: number;
}

export interface UploadResult {
  message_id: number | string;
  new_content: UploadableContent;
  media: MessageMediaEntry;
}
