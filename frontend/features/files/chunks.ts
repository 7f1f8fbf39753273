// Chunk arithmetic of the resumable uploader.
import type { ChunkRef } from './types';

export const CHUNK_SIZE = 2_097_152;

/** A file of S bytes is ceil(S / 2 MiB) chunks; an empty file is sent as one empty chunk. */
export function chunkCount(size: number): number {
  return Math.max(1, Math.ceil(size / CHUNK_SIZE));
}

export function chunkRanges(size: number): ChunkRef[] {
  return Array.from({ length: chunkCount(size) }, (_, index) => ({
    start: index * CHUNK_SIZE,
    end: Math.min((index + 1) * CHUNK_SIZE, size),
  }));
}

export function roundFraction(value: number): number {
  return Math.round(value * 100) / 100;
}

/** The fraction shown for chunk `index` (from 0) of `total`. */
export function chunkFraction(index: number, total: number): number {
  return roundFraction((index + 1) / total);
}
