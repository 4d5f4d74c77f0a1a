// Reference images picked by the user: the checks before reading and the image record the engine
// takes. The file comes from outside, so it is checked by type and size before it is read.
import type { ImportedImage } from '../../../engine';

export const REFERENCE_MAX_BYTES = 10485760;

export const REFERENCE_MESSAGES = {
  notImage: 'Choose a PNG, JPG, or other image file.',
  tooLarge: 'Image must be 10 MB or smaller.',
  undecodable: 'Could not load that image. Try another file.',
} as const;

/** The message refusing the file, or null when it may be read. */
export function referenceFileProblem(file: { type: string; size: number }): string | null {
  if (!file.type.startsWith('image/')) return REFERENCE_MESSAGES.notImage;
  if (file.size > REFERENCE_MAX_BYTES) return REFERENCE_MESSAGES.tooLarge;
  return null;
}

export interface ReferenceReaders {
  readDataUrl(file: Blob): Promise<string>;
  /** Natural size of the decoded picture; rejects when it cannot be decoded. */
  measure(dataUrl: string): Promise<{ width: number; height: number }>;
}

function readWithFileReader(file: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () =>
      typeof reader.result === 'string' ? resolve(reader.result) : reject(new Error('no text'));
    reader.onerror = () => reject(reader.error ?? new Error('read failed'));
    reader.readAsDataURL(file);
  });
}

async function measureInBrowser(dataUrl: string): Promise<{ width: number; height: number }> {
  const image = new Image();
  image.src = dataUrl;
  await image.decode();
  return { width: image.naturalWidth, height: image.naturalHeight };
}

export const browserReaders: ReferenceReaders = {
  readDataUrl: readWithFileReader,
  measure: measureInBrowser,
};

export type ReferenceRead = { image: ImportedImage } | { error: string };

/** Checks and reads the file into an image record, or the message to show. */
export async function readReferenceFile(
  file: Blob & { type: string; size: number },
  readers: ReferenceReaders = browserReaders,
): Promise<ReferenceRead> {
  const problem = referenceFileProblem(file);
  if (problem) return { error: problem };
  try {
    const imageDataUrl = await readers.readDataUrl(file);
    const { width, height } = await readers.measure(imageDataUrl);
    if (!(width > 0 && height > 0)) return { error: REFERENCE_MESSAGES.undecodable };
    return { image: { imageDataUrl, imageWidth: width, imageHeight: height } };
  } catch {
    return { error: REFERENCE_MESSAGES.undecodable };
  }
}
