// Single-shot media uploads: avatars, post, event and product media, voice notes, identity photos.
import { log } from '@core/diagnostics';
import { updateStoredFile, uploadAppMedia, uploadAppMediaConvert } from './api';
import { mediaUploadName, needsMp4Conversion } from './media';

/** Name given to bytes fetched from an address (captured or edited images, stored files). */
export const FETCHED_MEDIA_NAME = 'velmora';

type NamedBlob = Blob & { name?: string };

async function fetchAsFile(address: string, signal?: AbortSignal): Promise<NamedBlob> {
  const response = await fetch(address, { signal });
  if (!response.ok) throw new Error(`Fetching ${address} failed with ${response.status}`);
  const type = (response.headers.get('content-type') ?? '').split(';')[0].trim();
  return new File([await response.arrayBuffer()], FETCHED_MEDIA_NAME, { type });
}

/**
 * Uploads one file (or the bytes behind an address) as "<name>.<subtype>" and yields its link;
 * an empty text when the answer has no data or the upload did not happen.
 */
export async function saveMedia(fileOrAddress: NamedBlob | string, signal?: AbortSignal): Promise<string> {
  const file = typeof fileOrAddress === 'string' ? await fetchAsFile(fileOrAddress, signal) : fileOrAddress;
  const name = mediaUploadName(file.name || FETCHED_MEDIA_NAME, file.type);
  const answer = await uploadAppMedia(file, name, signal);
  log(answer?.data, 'files - saveMedia() answer:');
  return answer?.data?.link ?? '';
}

/** Uploads a video for conversion to MP4 under its own name and yields the link of the MP4. */
export async function convertToMP4(file: NamedBlob, signal?: AbortSignal): Promise<string> {
  const answer = await uploadAppMediaConvert(file, file.name || FETCHED_MEDIA_NAME, signal);
  log(answer?.data, 'files - convertToMP4() answer:');
  return answer?.data?.link ?? '';
}

/** Video that is not exactly "video/mp4" is converted; everything else is stored as it is. */
export function uploadMedia(file: NamedBlob, signal?: AbortSignal): Promise<string> {
  return needsMp4Conversion(file.type) ? convertToMP4(file, signal) : saveMedia(file, signal);
}

/** Uploads the editor's video and yields its link. */
export async function uploadEditedVideo(file: NamedBlob, signal?: AbortSignal): Promise<string> {
  const answer = await updateStoredFile(file, mediaUploadName(file.name || FETCHED_MEDIA_NAME, file.type), signal);
  log(answer?.data, 'files - handleProcess() answer:');
  return answer?.data?.link ?? '';
}
