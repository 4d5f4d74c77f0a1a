import type { BrushImage } from '../../engine/brushTypes';

/** Writes straight RGBA pixels into a 2D canvas with their top-left corner at (left, top). */
export function putPixels(canvas: HTMLCanvasElement, image: BrushImage, left = 0, top = 0): void {
  if (image.width <= 0 || image.height <= 0) return;
  // The core hands out copies in ordinary (never shared) buffers.
  const buffer = image.pixels.buffer as ArrayBuffer;
  const data = new Uint8ClampedArray(buffer, image.pixels.byteOffset, image.pixels.byteLength);
  canvas.getContext('2d')?.putImageData(new ImageData(data, image.width, image.height), left, top);
}
