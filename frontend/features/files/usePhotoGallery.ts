// Media capture for composing screens: camera photos, chosen pictures and videos, the editor
// hand-off and the single-shot uploads of what they produce.
import { ref } from 'vue';
import { log } from '@core/diagnostics';
import { captureCameraPhoto, CaptureCancelled, photoFile, type CameraCapture } from './camera';
import { localObjectUrl, localUniqueId, mediaKind } from './media';
import { convertToMP4, saveMedia, uploadEditedVideo } from './saveMedia';
import type { MediaKind } from './types';

export const CAPTURED_PHOTO_NAME = 'velmora_photo';

export interface GalleryEntry {
  id: string | number;
  url: string;
}

export interface ChosenFile {
  type: MediaKind;
  file: File;
}

export interface PhotoGalleryOptions {
  capture?: CameraCapture;
  /** Cancels the uploads started here (the screen's handle). */
  signal?: AbortSignal;
}

const localAddress = localObjectUrl;

export function usePhotoGallery(options: PhotoGalleryOptions = {}) {
  const capture = options.capture ?? captureCameraPhoto;
  const signal = options.signal;

  const photo = ref('');
  const video = ref('');
  const select_photo = ref<GalleryEntry | null>(null);
  const array_files_url = ref<GalleryEntry[]>([]);
  const file_download = ref<ChosenFile | null>(null);
  const visible = ref(false);

  async function capturePhotoFile(): Promise<File | undefined> {
    try {
      return photoFile(await capture(), CAPTURED_PHOTO_NAME);
    } catch (error) {
      if (error instanceof CaptureCancelled) log('User cancelled photos app');
      else log(error instanceof Error ? error.message : String(error), 'Error in usePhotoGallery:');
      return undefined;
    }
  }

  async function takePhoto(): Promise<File | undefined> {
    const file = await capturePhotoFile();
    if (!file) return undefined;
    photo.value = localAddress(file);
    select_photo.value = { id: 0, url: photo.value };
    visible.value = true;
    return file;
  }

  async function takePhotoMulti(): Promise<File | undefined> {
    const file = await capturePhotoFile();
    if (!file) return undefined;
    photo.value = localAddress(file);
    const entry = { id: localUniqueId(), url: photo.value };
    select_photo.value = entry;
    array_files_url.value.push(entry);
    visible.value = true;
    return file;
  }

  function uploadPhoto(files: FileList | File[]): void {
    const [first] = Array.from(files);
    if (!first) return;
    photo.value = localAddress(first);
    visible.value = true;
  }

  function uploadFiles(files: FileList | File[]): void {
    const chosen = Array.from(files);
    video.value = '';
    const entries = chosen.map((file) => ({ id: localUniqueId(), url: localAddress(file) }));
    array_files_url.value.push(...entries);
    if (entries.length === 1) {
      select_photo.value = entries[0];
      visible.value = true;
    }
  }

  function addPhoto(files: FileList | File[]): void {
    array_files_url.value.push(...Array.from(files, (file) => ({ id: localUniqueId(), url: localAddress(file) })));
  }

  function editPhoto(entry: GalleryEntry): void {
    select_photo.value = entry;
    visible.value = true;
  }

  function deletePhoto(entry: GalleryEntry): void {
    array_files_url.value = array_files_url.value.filter((item) => item.id !== entry.id);
  }

  async function uploadvideo(files: FileList | File[]): Promise<void> {
    const [first] = Array.from(files);
    if (!first || mediaKind(first.type) !== 'video') return;
    video.value = first.type === 'video/mp4' ? await saveMedia(first, signal) : await convertToMP4(first, signal);
    visible.value = true;
  }

  function deleteVideo(): void {
    video.value = '';
  }

  /** The editor's result: a video is uploaded; an image replaces the entry being edited. */
  async function handleProcess(result: Blob): Promise<void> {
    visible.value = false;
    if (mediaKind(result.type) === 'video') {
      video.value = await uploadEditedVideo(result, signal);
      return;
    }
    const address = localAddress(result);
    const selectedId = select_photo.value?.id;
    if (array_files_url.value.length > 0) {
      const entry = array_files_url.value.find((item) => item.id === selectedId);
      if (entry) entry.url = address;
    } else {
      photo.value = address;
      select_photo.value = { id: selectedId ?? 0, url: address };
    }
  }

  function uploadAllTypeFiles(files: FileList | File[]): void {
    const [first] = Array.from(files);
    if (!first) return;
    file_download.value = { type: mediaKind(first.type), file: first };
  }

  /** Uploads every entry's address one after the other; each entry's `url` becomes its link. */
  async function saveMediaArray(entries: GalleryEntry[]): Promise<GalleryEntry[]> {
    for (const entry of entries) entry.url = await saveMedia(entry.url, signal);
    return entries;
  }

  return {
    photo,
    video,
    select_photo,
    array_files_url,
    file_download,
    visible,
    saveMedia: (fileOrAddress: Blob | string) => saveMedia(fileOrAddress, signal),
    saveMediaArray,
    convertToMP4: (file: File) => convertToMP4(file, signal),
    takePhoto,
    takePhotoMulti,
    uploadPhoto,
    uploadFiles,
    addPhoto,
    editPhoto,
    deletePhoto,
    uploadvideo,
    deleteVideo,
    handleProcess,
    uploadAllTypeFiles,
  };
}
