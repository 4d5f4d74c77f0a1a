import type { BrushCoreModule, BrushImage } from './brushTypes';

// The TIFF decoder module is large and rarely needed: it is loaded on the first TIFF only.
let decoderModule: Promise<typeof import('tiff')> | undefined;

function tiffDecoder(): Promise<typeof import('tiff')> {
  decoderModule ??= import('tiff').catch((error: unknown) => {
    decoderModule = undefined;
    throw error;
  });
  return decoderModule;
}

/** One sample scaled to 8 bits, whatever its depth or number type. */
function to8Bit(value: number, bits: number, float: boolean): number {
  if (float) return Math.max(0, Math.min(255, Math.round(value * 255)));
  if (bits === 16) return value >> 8;
  if (bits === 32) return Math.floor(value / 16777216);
  return value;
}

/**
 * The first image of a TIFF file as 8-bit straight RGBA (grey, grey + alpha, RGB, RGBA and
 * palette images); null when the file holds no image.
 */
export async function decodeTiffRgba(bytes: Uint8Array): Promise<BrushImage | null> {
  const { decode } = await tiffDecoder();
  const pages = decode(bytes, { pages: [0] });
  const page = pages[0];
  if (!page) return null;
  const { width, height, data } = page;
  const samples = page.samplesPerPixel;
  const bits = page.bitsPerSample;
  const float = data instanceof Float32Array || data instanceof Float64Array;
  const palette = page.palette;
  const whiteIsZero = page.type === 0;
  const pixels = new Uint8Array(width * height * 4);
  for (let i = 0; i < width * height; i += 1) {
    const at = i * samples;
    let rgba: [number, number, number, number];
    if (palette) {
      const entry = palette[data[at] ?? 0] ?? [0, 0, 0];
      rgba = [entry[0] >> 8, entry[1] >> 8, entry[2] >> 8, 255];
    } else if (samples >= 3) {
      rgba = [
        to8Bit(data[at] ?? 0, bits, float),
        to8Bit(data[at + 1] ?? 0, bits, float),
        to8Bit(data[at + 2] ?? 0, bits, float),
        samples >= 4 ? to8Bit(data[at + 3] ?? 0, bits, float) : 255,
      ];
    } else {
      let grey = to8Bit(data[at] ?? 0, bits, float);
      if (bits === 1) grey = data[at] ? 255 : 0;
      if (whiteIsZero) grey = 255 - grey;
      rgba = [grey, grey, grey, samples === 2 ? to8Bit(data[at + 1] ?? 0, bits, float) : 255];
    }
    pixels.set(rgba, i * 4);
  }
  return { width, height, pixels };
}

export function toBase64(bytes: Uint8Array): string {
  let binary = '';
  const chunk = 0x8000;
  for (let i = 0; i < bytes.length; i += chunk) {
    binary += String.fromCharCode(...bytes.subarray(i, i + chunk));
  }
  return btoa(binary);
}

/** The TIFF file as a PNG data URL of its first image. */
export async function tiffToPngDataUrl(
  core: BrushCoreModule,
  name: string,
  bytes: Uint8Array,
): Promise<string> {
  let image: BrushImage | null = null;
  try {
    image = await decodeTiffRgba(bytes);
  } catch {
    image = null;
  }
  if (!image || image.width < 1 || image.height < 1) throw new Error(`Could not decode ${name}.`);
  if (image.width > 8192 || image.height > 8192) throw new Error(`Could not decode ${name}.`);
  const png = core.rasterEncodePng(image.width, image.height, image.pixels);
  return `data:image/png;base64,${toBase64(png)}`;
}
