import { describe, expect, it } from 'vitest';
import { cropFromDrag, FULL_CROP, outputSize, rotateCrop, rotatedSize } from './imageEditor';

describe('image editor geometry', () => {
  it.each([
    [{ width: 1920, height: 1080 }, 0, FULL_CROP, { width: 400, height: 225 }],
    [{ width: 1920, height: 1080 }, 1, FULL_CROP, { width: 400, height: 711 }],
    [{ width: 1920, height: 1080 }, 2, FULL_CROP, { width: 400, height: 225 }],
    [{ width: 1920, height: 1080 }, 3, FULL_CROP, { width: 400, height: 711 }],
    // A picture narrower than the target is written 400 wide as well.
    [{ width: 200, height: 100 }, 0, FULL_CROP, { width: 400, height: 200 }],
    [{ width: 1000, height: 1000 }, 0, { x: 0.1, y: 0.2, width: 0.5, height: 0.25 }, { width: 400, height: 200 }],
  ])('writes %o turned %i times and cropped to %o at %o', (image, turns, crop, expected) => {
    expect(outputSize(image, { quarterTurns: turns, crop })).toEqual(expected);
  });

  it('swaps the sides on a quarter turn only', () => {
    expect(rotatedSize({ width: 3, height: 2 }, 1)).toEqual({ width: 2, height: 3 });
    expect(rotatedSize({ width: 3, height: 2 }, -2)).toEqual({ width: 3, height: 2 });
  });

  it('turns a crop with the picture: four quarter turns give it back', () => {
    const crop = { x: 0.1, y: 0.2, width: 0.3, height: 0.4 };
    const once = rotateCrop(crop, 1);
    expect(once.x).toBeCloseTo(0.4);
    expect(once.y).toBeCloseTo(0.1);
    expect(once.width).toBeCloseTo(0.4);
    expect(once.height).toBeCloseTo(0.3);
    const back = rotateCrop(crop, 4);
    expect(back).toEqual(crop);
    const three = rotateCrop(rotateCrop(crop, 1), 3);
    for (const key of ['x', 'y', 'width', 'height'] as const) expect(three[key]).toBeCloseTo(crop[key]);
  });

  it('takes a drag in either direction, clamps it to the picture and ignores a tap', () => {
    expect(cropFromDrag({ x: 0.8, y: 0.9 }, { x: 0.2, y: 0.1 })).toEqual({ x: 0.2, y: 0.1, width: 0.6000000000000001, height: 0.8 });
    expect(cropFromDrag({ x: -0.5, y: 0.5 }, { x: 0.5, y: 1.5 })).toEqual({ x: 0, y: 0.5, width: 0.5, height: 0.5 });
    expect(cropFromDrag({ x: 0.5, y: 0.5 }, { x: 0.505, y: 0.9 })).toBeNull();
  });
});
