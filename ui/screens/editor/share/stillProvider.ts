/** The picture the share dialog publishes for a local sketch, made from the open document. */
import type { LocalStill } from '../../../cloud/publishing';
import { CANVAS_NOT_READY, stillSize } from './shareRules';

export type StillPicture = Pick<LocalStill, 'snapshot' | 'thumbnail' | 'width' | 'height'>;

/** The parts of the engine the still needs. */
export interface StillSource {
  readonly width: number;
  readonly height: number;
  exportBlob(type: string): Promise<Uint8Array | null>;
  sketchThumbnail(): string;
}

export const STILL_JPEG_QUALITY = 0.72;

/** The composite, longer side at most 1920 px, as a JPEG over white; the save thumbnail. */
export async function makeStill(source: StillSource | null): Promise<StillPicture> {
  const png = source ? await source.exportBlob('png') : null;
  if (!source || !png) throw new Error(CANVAS_NOT_READY);
  const image = await createImageBitmap(new Blob([new Uint8Array(png)], { type: 'image/png' }));
  try {
    const size = stillSize(image.width, image.height);
    const canvas = document.createElement('canvas');
    canvas.width = size.width;
    canvas.height = size.height;
    const context = canvas.getContext('2d');
    if (!context) throw new Error(CANVAS_NOT_READY);
    context.fillStyle = '#ffffff';
    context.fillRect(0, 0, size.width, size.height);
    context.imageSmoothingQuality = 'high';
    context.drawImage(image, 0, 0, size.width, size.height);
    return {
      snapshot: canvas.toDataURL('image/jpeg', STILL_JPEG_QUALITY),
      thumbnail: source.sketchThumbnail(),
      width: source.width,
      height: source.height,
    };
  } finally {
    image.close();
  }
}
