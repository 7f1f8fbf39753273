// Arithmetic of the windowed lists: which rows are on screen for a scroll position.

export interface RowRange {
  start: number;
  /** Exclusive. */
  end: number;
}

/** Rows of one fixed height: the visible ones plus `overscan` rows on each side. */
export function fixedRange(scrollTop: number, viewport: number, rowHeight: number, count: number, overscan: number): RowRange {
  if (count === 0 || rowHeight <= 0) return { start: 0, end: 0 };
  const first = Math.floor(Math.max(0, scrollTop) / rowHeight);
  const last = Math.ceil((Math.max(0, scrollTop) + viewport) / rowHeight);
  return { start: Math.max(0, first - overscan), end: Math.min(count, last + overscan) };
}

/** Offsets of rows of given heights: offsets[i] is the top of row i, offsets[n] the total height. */
export function offsetsOf(heights: ArrayLike<number>): Float64Array {
  const offsets = new Float64Array(heights.length + 1);
  for (let index = 0; index < heights.length; index++) offsets[index + 1] = offsets[index] + heights[index];
  return offsets;
}

/** The row holding the pixel `y` (the last row for y at or past the end). */
export function rowAt(offsets: Float64Array, y: number): number {
  const count = offsets.length - 1;
  if (count <= 0) return 0;
  let low = 0;
  let high = count - 1;
  while (low < high) {
    const middle = (low + high + 1) >> 1;
    if (offsets[middle] <= y) low = middle;
    else high = middle - 1;
  }
  return low;
}

/** Rows of varying heights intersecting [top - overscanPx, top + viewport + overscanPx]. */
export function variableRange(offsets: Float64Array, scrollTop: number, viewport: number, overscanPx: number): RowRange {
  const count = offsets.length - 1;
  if (count <= 0) return { start: 0, end: 0 };
  const start = rowAt(offsets, Math.max(0, scrollTop - overscanPx));
  const end = rowAt(offsets, scrollTop + viewport + overscanPx) + 1;
  return { start, end: Math.min(count, end) };
}

/** First and last rows actually on screen (no overscan), or null for an empty list. */
export function visibleRows(offsets: Float64Array, scrollTop: number, viewport: number): { first: number; last: number } | null {
  const count = offsets.length - 1;
  if (count <= 0) return null;
  const first = rowAt(offsets, scrollTop + 1);
  const last = rowAt(offsets, Math.max(scrollTop, scrollTop + viewport - 1));
  return { first, last };
}
