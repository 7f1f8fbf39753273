// The media size rule: stored media addresses carry the picture's height and width in their name, so
// that the list can reserve the space before the picture loads.

export const MAX_MEDIA_WIDTH = 400;

export interface DisplaySize {
  width: number;
  height: number;
}

function dimension(text: string | undefined): number | null {
  if (!text || !/^\d+$/.test(text)) return null;
  const value = Number(text);
  return value > 0 ? value : null;
}

function scaled(height: number, width: number): DisplaySize {
  if (width <= MAX_MEDIA_WIDTH) return { width, height };
  return { width: MAX_MEDIA_WIDTH, height: Math.round((MAX_MEDIA_WIDTH * height) / width) };
}

/**
 * Split at every ".": with more than four parts the fourth is the height and the fifth the width.
 * A host written with dots of its own (an IP address, "sfs.velmora.com") shifts those fields, so when
 * they are not numbers the same reading is applied to the file name alone, which is where the storage
 * puts them ("<random>.<time>.<kind>.<height>.<width>.<ext>").
 */
export function mediaDisplaySize(address: string | null | undefined): DisplaySize | null {
  if (!address) return null;
  return sizeFromFields(address.split('.')) ?? sizeFromFields((address.split(/[?#]/)[0].split('/').pop() ?? '').split('.'));
}

function sizeFromFields(parts: string[]): DisplaySize | null {
  if (parts.length <= 4) return null;
  const height = dimension(parts[3]);
  const width = dimension(parts[4]);
  return height !== null && width !== null ? scaled(height, width) : null;
}
