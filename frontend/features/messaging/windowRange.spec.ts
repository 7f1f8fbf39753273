import { describe, expect, it } from 'vitest';
import { fixedRange, offsetsOf, rowAt, variableRange, visibleRows } from './windowRange';

describe('fixed rows', () => {
  it.each([
    ['the top', 0, { start: 0, end: 14 }],
    ['the middle', 72 * 1000, { start: 995, end: 1014 }],
    ['the end', 72 * 1990, { start: 1985, end: 2000 }],
  ])('renders only the rows around %s', (_case, scrollTop, range) => {
    expect(fixedRange(scrollTop, 600, 72, 2000, 5)).toEqual(range);
  });

  it('renders nothing for an empty list', () => {
    expect(fixedRange(0, 600, 72, 0, 5)).toEqual({ start: 0, end: 0 });
  });
});

describe('rows of varying height', () => {
  const offsets = offsetsOf([100, 50, 200, 80]);

  it('sums heights into offsets', () => {
    expect(Array.from(offsets)).toEqual([0, 100, 150, 350, 430]);
  });

  it.each([
    [0, 0],
    [99, 0],
    [100, 1],
    [349, 2],
    [5000, 3],
  ])('finds the row at pixel %i', (y, row) => {
    expect(rowAt(offsets, y)).toBe(row);
  });

  it('takes the rows crossing the viewport and its overscan', () => {
    expect(variableRange(offsets, 120, 100, 0)).toEqual({ start: 1, end: 3 });
    expect(variableRange(offsets, 120, 100, 50)).toEqual({ start: 0, end: 3 });
    expect(variableRange(offsets, 120, 100, 150)).toEqual({ start: 0, end: 4 });
  });

  it('names the first and last rows on screen', () => {
    expect(visibleRows(offsets, 100, 250)).toEqual({ first: 1, last: 2 });
    expect(visibleRows(offsetsOf([]), 0, 100)).toBeNull();
  });
});
