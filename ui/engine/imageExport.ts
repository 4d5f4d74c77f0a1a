import type { CompositeImage } from './coreTypes';

/** The composite as ImageData, for 2D canvases. */
export function compositeImageData(composite: CompositeImage): ImageData {
  const { width, height, pixels } = composite;
  const rgba = new Uint8ClampedArray(pixels.buffer, pixels.byteOffset, pixels.byteLength);
  return new ImageData(rgba, width, height);
}

/**
 * Encodes a composite with the browser's encoder as "image/" + type (WebP and the other types a
 * canvas writes) at the encoder's default quality. Null when encoding fails.
 */
export async function encodeWithBrowser(
  composite: CompositeImage,
  type: string,
): Promise<Uint8Array<ArrayBuffer> | null> {
  if (typeof OffscreenCanvas === 'undefined') return null;
  try {
    const canvas = new OffscreenCanvas(composite.width, composite.height);
    const context = canvas.getContext('2d');
    if (!context) return null;
    context.putImageData(compositeImageData(composite), 0, 0);
    const blob = await canvas.convertToBlob({ type: `image/${type}` });
    return new Uint8Array(await blob.arrayBuffer());
  } catch {
    return null;
  }
}
