import { describe, expect, it } from 'vitest';
import { mediaDisplaySize } from './mediaSize';

describe('mediaDisplaySize', () => {
  it.each([
    ['https://sfs.velmora.com/files/a1b2.1080.1920.jpg', { width: 400, height: 225 }],
    ['https://sfs.velmora.com/files/a1b2.300.200.png', { width: 200, height: 300 }],
    ['https://sfs.velmora.com/files/a1b2.300.400.png', { width: 400, height: 300 }],
    ['https://sfs.velmora.com/files/a1b2.1000.401.png', { width: 400, height: 998 }],
    // A host with dots of its own: the file name alone carries the size.
    ['http://127.0.0.1:8470/api-sfs/files/k3j.1765870000.image.1080.1920.jpg', { width: 400, height: 225 }],
    ['https://sfs.velmora.com/api-sfs/files/k3j.1765870000.image.600.300.png?x=1', { width: 300, height: 600 }],
  ])('sizes %s', (address, size) => {
    expect(mediaDisplaySize(address)).toEqual(size);
  });

  it.each([
    ['four parts or fewer', 'https://sfs.velmora.com/file.jpg'],
    ['no numbers where the size would be', 'https://a.b.c.d.e.f/x.jpg'],
    ['empty', ''],
    ['absent', undefined],
    ['a zero width', 'https://sfs.velmora.com/files/a.100.0.jpg'],
    ['a stored file without a size', 'http://127.0.0.1:8470/api-sfs/files/k3j.1765870000.pdf'],
  ])('imposes no size for %s', (_case, address) => {
    expect(mediaDisplaySize(address)).toBeNull();
  });
});
