// The creator's stamp and grain pictures: reading a chosen file, refusing oversized ones, and
// turning the core's images into data URLs.
import {
  grainImageFor as coreGrainImageFor,
  importGrainPhoto,
  importStampImage,
  loadImage,
  pictureFile,
  type GrainPhotoImport,
  type PictureFile,
  type StampImport,
} from '../../engine/brush';
import type { BrushCoreModule, BrushDefinition, BrushImage } from '../../engine/brushTypes';
import { toBase64 } from '../../engine/tiffStamp';
import { isPictureTooLarge, MAX_PICTURE_BYTES, TOO_LARGE_MESSAGE } from './pictureLimits';

/** An imported stamp: the data URL as read with its file name, and the picture in use. */
export interface StampPicture {
  source: string;
  name: string | null;
  image: string;
  decoded: BrushImage;
}

/** An imported grain photo and the grain image made from it (its seamless tile on Auto-repeat). */
export interface GrainPicture {
  photo: string;
  name: string;
  image: string;
  decoded: BrushImage;
  /** The tile settings the image was made with (see tileKey). */
  tiles: string;
}

const messageOf = (error: unknown, fallback: string): string =>
  error instanceof Error && error.message ? error.message : fallback;

async function checkedPicture(file: File): Promise<PictureFile> {
  if (file.size > MAX_PICTURE_BYTES) throw new Error(TOO_LARGE_MESSAGE);
  const picture = await pictureFile(file);
  if (isPictureTooLarge(picture.bytes)) throw new Error(TOO_LARGE_MESSAGE);
  return picture;
}

export async function readStampFile(
  core: BrushCoreModule,
  definition: BrushDefinition,
  file: File,
): Promise<{ imported: StampImport; stamp: StampPicture }> {
  try {
    if (!core.brushIsStampImageFile(file.name)) {
      throw new Error('Use a PNG, JPG, or TIF stamp image.');
    }
    const imported = await importStampImage(core, definition, await checkedPicture(file));
    const decoded = loadImage(core, imported.inUse);
    return {
      imported,
      stamp: { source: imported.source, name: file.name, image: imported.inUse, decoded },
    };
  } catch (error) {
    throw new Error(messageOf(error, 'Failed to load stamp image.'));
  }
}

export async function readGrainFile(
  core: BrushCoreModule,
  definition: BrushDefinition,
  file: File,
): Promise<{ imported: GrainPhotoImport; grain: GrainPicture }> {
  try {
    if (!core.brushIsStampImageFile(file.name)) throw new Error('Use a PNG, JPG, or TIF photo.');
    const imported = await importGrainPhoto(core, definition, await checkedPicture(file));
    const decoded = loadImage(core, imported.grainImage);
    return {
      imported,
      grain: {
        photo: imported.photo,
        name: file.name,
        image: imported.grainImage,
        decoded,
        tiles: tileKey(imported.definition),
      },
    };
  } catch (error) {
    throw new Error(messageOf(error, 'Failed to load grain photo.'));
  }
}

/** The grain image for the photo with the definition's tile settings. */
export function grainImageFor(
  core: BrushCoreModule,
  photo: string,
  definition: BrushDefinition,
): { image: string; decoded: BrushImage } {
  try {
    const image = coreGrainImageFor(core, photo, definition);
    return { image, decoded: loadImage(core, image) };
  } catch (error) {
    throw new Error(messageOf(error, 'Failed to process grain photo.'));
  }
}

/** The tile settings as one key, so that a change of any of them is seen. */
export const tileKey = (d: BrushDefinition): string =>
  JSON.stringify([
    d.grainAutoRepeat,
    d.grainTileScale,
    d.grainTileRotate,
    d.grainTileBorderOverlap,
    d.grainTileMaskHardness,
    d.grainTileMirrorOverlap,
    d.grainTilePyramidBlending,
  ]);

export function pngDataUrl(core: BrushCoreModule, image: BrushImage): string {
  return `data:image/png;base64,${toBase64(core.rasterEncodePng(image.width, image.height, image.pixels))}`;
}
