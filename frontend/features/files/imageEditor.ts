// Geometry of the image editor: quarter-turn rotation, a crop rectangle and the 400-pixel-wide result.

export const EDITOR_TARGET_WIDTH = 400;

/** A crop rectangle as fractions (0..1) of the rotated image. */
export interface CropRect {
  x: number;
  y: number;
  width: number;
  height: number;
}

export const FULL_CROP: CropRect = { x: 0, y: 0, width: 1, height: 1 };
/** A drag shorter than this fraction of the image is a tap, not a crop. */
const MIN_CROP = 0.02;

export interface Size {
  width: number;
  height: number;
}

export interface EditState {
  /** Clockwise quarter turns, 0..3. */
  quarterTurns: number;
  crop: CropRect;
}

export function normalizeTurns(turns: number): number {
  return ((turns % 4) + 4) % 4;
}

export function rotatedSize(image: Size, quarterTurns: number): Size {
  return normalizeTurns(quarterTurns) % 2 === 0 ? { ...image } : { width: image.height, height: image.width };
}

/** The result is always `target` pixels wide; its height keeps the crop's proportions. */
export function outputSize(image: Size, edit: EditState, target = EDITOR_TARGET_WIDTH): Size {
  const rotated = rotatedSize(image, edit.quarterTurns);
  const cropWidth = rotated.width * edit.crop.width;
  const cropHeight = rotated.height * edit.crop.height;
  return { width: target, height: Math.max(1, Math.round((target * cropHeight) / cropWidth)) };
}

const clamp01 = (value: number) => Math.min(1, Math.max(0, value));

/** The rectangle between two points of a drag (fractions of the shown image); null for a tap. */
export function cropFromDrag(from: { x: number; y: number }, to: { x: number; y: number }): CropRect | null {
  const left = clamp01(Math.min(from.x, to.x));
  const top = clamp01(Math.min(from.y, to.y));
  const right = clamp01(Math.max(from.x, to.x));
  const bottom = clamp01(Math.max(from.y, to.y));
  if (right - left < MIN_CROP || bottom - top < MIN_CROP) return null;
  return { x: left, y: top, width: right - left, height: bottom - top };
}

/**
 * Turns the crop with the picture, so that a crop chosen before a rotation still covers the same
 * part of the image.
 */
export function rotateCrop(crop: CropRect, clockwiseTurns: number): CropRect {
  let rect = crop;
  for (let i = 0; i < normalizeTurns(clockwiseTurns); i++) {
    rect = { x: 1 - rect.y - rect.height, y: rect.x, width: rect.height, height: rect.width };
  }
  return rect;
}

/** Draws `image` rotated and cropped onto a canvas of `outputSize`. */
export function drawEdited(
  context: CanvasRenderingContext2D,
  image: CanvasImageSource,
  imageSize: Size,
  edit: EditState,
  target = EDITOR_TARGET_WIDTH,
): Size {
  const output = outputSize(imageSize, edit, target);
  const rotated = rotatedSize(imageSize, edit.quarterTurns);
  const scale = output.width / (rotated.width * edit.crop.width);
  context.canvas.width = output.width;
  context.canvas.height = output.height;
  context.save();
  context.scale(scale, scale);
  context.translate(-edit.crop.x * rotated.width, -edit.crop.y * rotated.height);
  // Map the source image into the rotated frame.
  const turns = normalizeTurns(edit.quarterTurns);
  if (turns === 1) context.translate(imageSize.height, 0);
  else if (turns === 2) context.translate(imageSize.width, imageSize.height);
  else if (turns === 3) context.translate(0, imageSize.width);
  context.rotate((turns * Math.PI) / 2);
  context.drawImage(image, 0, 0, imageSize.width, imageSize.height);
  context.restore();
  return output;
}

/** PNG stays PNG (transparency); every other picture becomes JPEG. */
export function editedImageType(sourceType: string): string {
  return sourceType === 'image/png' ? 'image/png' : 'image/jpeg';
}
