import { describe, expect, it } from 'vitest';
import { CHUNK_SIZE, chunkCount, chunkFraction, chunkRanges } from './chunks';

const MiB = 1024 * 1024;

describe('chunk arithmetic', () => {
  it.each([
    [0, 1, [[0, 0]]],
    [1, 1, [[0, 1]]],
    [CHUNK_SIZE - 1, 1, [[0, CHUNK_SIZE - 1]]],
    [CHUNK_SIZE, 1, [[0, CHUNK_SIZE]]],
    [CHUNK_SIZE + 1, 2, [[0, CHUNK_SIZE], [CHUNK_SIZE, CHUNK_SIZE + 1]]],
    [5 * MiB, 3, [[0, 2 * MiB], [2 * MiB, 4 * MiB], [4 * MiB, 5 * MiB]]],
  ])('a file of %i bytes is %i chunk(s)', (size, count, ranges) => {
    expect(chunkCount(size)).toBe(count);
    expect(chunkRanges(size).map(({ start, end }) => [start, end])).toEqual(ranges);
  });

  it('covers a 1 GiB file with 512 contiguous chunks of 2 MiB', () => {
    const ranges = chunkRanges(1024 * MiB);
    expect(ranges).toHaveLength(512);
    ranges.forEach((range, i) => {
      expect(range.start).toBe(i * CHUNK_SIZE);
      expect(range.end - range.start).toBe(CHUNK_SIZE);
    });
  });

  it.each([
    [0, 3, 0.33],
    [1, 3, 0.67],
    [2, 3, 1],
    [0, 10, 0.1],
    [6, 7, 1],
    [0, 512, 0],
    [255, 512, 0.5],
  ])('chunk %i of %i shows %d', (index, total, fraction) => {
    expect(chunkFraction(index, total)).toBe(fraction);
  });
});
