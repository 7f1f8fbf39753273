// The files feature's surface for other features (docs/files-upload-api.md).
export * from './types';
export * from './api';
export { CHUNK_SIZE, chunkCount, chunkRanges, chunkFraction, roundFraction } from './chunks';
export { mediaKind, localUniqueId, isStoredMediaUrl, needsMp4Conversion, mediaUploadName } from './media';
export {
  pendingAttachment,
  uploadAllTypeFiles,
  replaceAttachmentSource,
  releaseAttachment,
  placeholderOf,
  applyUploadedMedia,
  registerUploads,
  handleUploadinFile,
  uploadPendingAttachment,
  completePendingAttachment,
  forgetMessageUploads,
  sweepOrphanFiles,
  MISSING_FILE_MESSAGE,
  NO_LINK_MESSAGE,
  type UploadOptions,
} from './upload';
export { readUploadLists } from './uploadLists';
export { useAttachmentUploads, type AttachmentUploads, type AttachmentUploadsOptions, type EntryProgress } from './useAttachmentUploads';
export { saveMedia, convertToMP4, uploadMedia, uploadEditedVideo } from './saveMedia';
export { usePhotoGallery, CAPTURED_PHOTO_NAME, type GalleryEntry, type ChosenFile } from './usePhotoGallery';
export { EDITOR_TARGET_WIDTH } from './imageEditor';
export { default as FileImageEditor } from './FileImageEditor.vue';
