// Endpoint wrappers of the two file stores ("Simple FS" on the storage client, "Distributed FS" on the
// distributed-storage client): one async function per endpoint, multipart bodies, cancellation last.
import type { AxiosProgressEvent } from 'axios';
import { ipfsAPI, send, storageAPI } from '@core/api';
import type { Backend, StoredFile } from './types';

export interface LinkAnswer {
  link: string;
}

function client(backend: Backend, signal?: AbortSignal) {
  return backend === 'DFS' ? ipfsAPI(signal) : storageAPI(signal);
}

function filePart(field: string, file: Blob, fileName: string): FormData {
  const form = new FormData();
  form.append(field, file, fileName);
  return form;
}

// --- file store (both back ends) ------------------------------------------------------------------

export function listUploadedFiles(backend: Backend, signal?: AbortSignal) {
  return send<StoredFile[]>(client(backend, signal), { method: 'get', url: '/v1/files/uploaded' });
}

/** One part "uploadfiles" per file, named by the file's own name. */
export function uploadFilesBatch(backend: Backend, files: Iterable<File>, signal?: AbortSignal) {
  const form = new FormData();
  for (const file of files) form.append('uploadfiles', file, file.name);
  return send<StoredFile[]>(client(backend, signal), { method: 'post', url: '/v1/file/upload/batch', data: form });
}

export function deleteStoredFile(backend: Backend, id: StoredFile['id'], signal?: AbortSignal) {
  return send(client(backend, signal), { method: 'delete', url: '/v1/file/delete', params: { _id: id } });
}

// --- the distributed store's recycle bin ------------------------------------------------------------

/** Moves every DFS file to the bin. */
export function deleteAllDfsFiles(signal?: AbortSignal) {
  return send(ipfsAPI(signal), { method: 'delete', url: '/v1/file/delete-all' });
}

export function listDeletedFiles(signal?: AbortSignal) {
  return send<StoredFile[]>(ipfsAPI(signal), { method: 'get', url: '/v1/files/deleted' });
}

/** Empties the bin. */
export function destroyDeletedFiles(signal?: AbortSignal) {
  return send(ipfsAPI(signal), { method: 'delete', url: '/v1/files/destroy' });
}

export function destroyDeletedFile(id: StoredFile['id'], signal?: AbortSignal) {
  return send(ipfsAPI(signal), { method: 'delete', url: '/v1/file/destroy', params: { _id: id } });
}

export function recoverAllFiles(signal?: AbortSignal) {
  return send(ipfsAPI(signal), { method: 'post', url: '/v1/file/recover-all' });
}

export function recoverFile(id: StoredFile['id'], signal?: AbortSignal) {
  return send(ipfsAPI(signal), { method: 'post', url: '/v1/file/recover', params: { _id: id } });
}

// --- application media (storage host) -------------------------------------------------------------

export function uploadAppMedia(file: Blob, fileName: string, signal?: AbortSignal) {
  return send<LinkAnswer>(storageAPI(signal), { method: 'post', url: '/v1/app-media/upload', data: filePart('uploadfile', file, fileName) });
}

export function uploadAppMediaConvert(file: Blob, fileName: string, signal?: AbortSignal) {
  return send<LinkAnswer>(storageAPI(signal), {
    method: 'post',
    url: '/v1/app-media/convert/upload',
    data: filePart('uploadfile', file, fileName),
  });
}

export interface ChunkRequest {
  chunk: Blob;
  /** The file's own name: the part's file name and the `filename` query. */
  fileName: string;
  /** From 0. */
  chunkNum: number;
  totalChunks: number;
  onUploadProgress?: (event: AxiosProgressEvent) => void;
}

function chunkRequest(url: string, request: ChunkRequest) {
  return {
    method: 'post',
    url,
    params: { filename: request.fileName, chunk_num: request.chunkNum, total_chunks: request.totalChunks },
    data: filePart('uploadfile', request.chunk, request.fileName),
    onUploadProgress: request.onUploadProgress,
  } as const;
}

/** The answer to the last chunk carries `link`; earlier answers are not read. */
export function uploadMediaChunk(request: ChunkRequest, signal?: AbortSignal) {
  return send<Partial<LinkAnswer>>(storageAPI(signal), chunkRequest('/v1/app-media/upload-chunks/', request));
}

/** As `uploadMediaChunk`; the assembled file is converted to MP4. */
export function uploadMediaChunkConvert(request: ChunkRequest, signal?: AbortSignal) {
  return send<Partial<LinkAnswer>>(storageAPI(signal), chunkRequest('/v1/app-media/convert/upload-chunks/', request));
}

/** Uploads an edited video. */
export function updateStoredFile(file: Blob, fileName: string, signal?: AbortSignal) {
  return send<LinkAnswer>(storageAPI(signal), { method: 'put', url: '/v1/file/update', data: filePart('uploadfile', file, fileName) });
}
