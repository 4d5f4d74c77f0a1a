import type { ImageDecoderPort } from './coreTypes';

/** A decoded image: straight (not premultiplied) RGBA, row-major, width × height × 4 bytes. */
export interface DecodedImage {
  width: number;
  height: number;
  rgba: Uint8ClampedArray;
}

export type DecodeImage = (dataUrl: string) => Promise<DecodedImage>;

/** Where decoded images go: the engine's answers to its decode requests. */
export interface ImageDecodeReceiver {
  imageDecoded(requestId: number, width: number, height: number, rgba: Uint8ClampedArray): void;
  imageDecodeFailed(requestId: number): void;
}

/**
 * The bytes and media type of a data URL (`data:[<type>][;base64],<data>`), or null when the text
 * is not one.
 */
export function parseDataUrl(
  dataUrl: string,
): { type: string; bytes: Uint8Array<ArrayBuffer> } | null {
  const match = /^data:([^,]*?)(;base64)?,/i.exec(dataUrl);
  if (!match) return null;
  const type = (match[1] ?? '').split(';')[0]?.trim().toLowerCase() || 'text/plain';
  const payload = dataUrl.slice(match[0].length);
  try {
    if (match[2]) {
      const binary = atob(payload.replace(/\s+/g, ''));
      return { type, bytes: Uint8Array.from(binary, (char) => char.charCodeAt(0)) };
    }
    return { type, bytes: new TextEncoder().encode(decodeURIComponent(payload)) };
  } catch {
    return null;
  }
}

async function decodeToBitmapSource(blob: Blob, dataUrl: string): Promise<ImageBitmap> {
  try {
    return await createImageBitmap(blob, {
      premultiplyAlpha: 'none',
      colorSpaceConversion: 'none',
    });
  } catch (error) {
    // Chromium's bitmap decoder does not read SVG; an <img> element does.
    if (typeof Image === 'undefined') throw error;
    const image = new Image();
    image.src = dataUrl;
    await image.decode();
    return createImageBitmap(image);
  }
}

/** The image limit of the core (`core.maxImagePixels`): 8192 × 8192 pixels. */
export const MAX_IMAGE_PIXELS = 8192 * 8192;
/** The longest side any decoder of the core takes. */
export const MAX_IMAGE_SIDE = 65536;

/**
 * Decodes an image data URL with the browser's image decoders. An image of more than `maxPixels`
 * pixels is refused before its pixels are drawn out of the browser, as the core's decoders refuse
 * it.
 */
export async function decodeImageInBrowser(
  dataUrl: string,
  maxPixels: number = MAX_IMAGE_PIXELS,
): Promise<DecodedImage> {
  const parsed = parseDataUrl(dataUrl);
  if (!parsed) throw new Error('Not an image data URL');
  const blob = new Blob([parsed.bytes], { type: parsed.type });
  const bitmap = await decodeToBitmapSource(blob, dataUrl);
  try {
    const { width, height } = bitmap;
    if (width === 0 || height === 0) throw new Error('The image is empty');
    if (width > MAX_IMAGE_SIDE || height > MAX_IMAGE_SIDE || width * height > maxPixels) {
      throw new Error('The image is too large');
    }
    const canvas = new OffscreenCanvas(width, height);
    const context = canvas.getContext('2d', { willReadFrequently: true });
    if (!context) throw new Error('No 2D context to read the image');
    context.drawImage(bitmap, 0, 0);
    return { width, height, rgba: context.getImageData(0, 0, width, height).data };
  } finally {
    bitmap.close();
  }
}

/**
 * The page side of the engine's image decoder: decodes each requested data URL and answers the
 * engine exactly once per request. Answers that arrive after `stop` are dropped, since the engine
 * is gone by then.
 */
export class PageImageDecoder implements ImageDecoderPort {
  private receiver: ImageDecodeReceiver | null = null;
  private stopped = false;

  constructor(private readonly decodeImage: DecodeImage) {}

  attach(receiver: ImageDecodeReceiver): void {
    this.receiver = receiver;
  }

  decode(requestId: number, dataUrl: string): void {
    void this.decodeImage(dataUrl).then(
      (image) => {
        if (this.stopped) return;
        this.receiver?.imageDecoded(requestId, image.width, image.height, image.rgba);
      },
      () => {
        if (this.stopped) return;
        this.receiver?.imageDecodeFailed(requestId);
      },
    );
  }

  stop(): void {
    this.stopped = true;
    this.receiver = null;
  }
}
