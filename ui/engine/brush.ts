// The brush engine for the page: brush records, stroke points and state, the preview, and stamp
// and grain pictures, all drawn by the drawing core so the page and the native tools agree.
import type {
  BrushBounds,
  BrushCoreModule,
  BrushDefinition,
  BrushImage,
  BrushStrokePoint,
  BrushStrokeState,
  BrushToolValues,
  ResolvedBrushSettings,
  SeamlessOptions,
} from './brushTypes';
import { tiffToPngDataUrl } from './tiffStamp';

/** The brush functions of a loaded core. */
export function brushCore(core: object): BrushCoreModule {
  if (!('brushNormalizeDefinition' in core)) throw new Error('the core has no brush engine');
  return core as BrushCoreModule;
}

const json = (value: unknown): string => JSON.stringify(value ?? {});

export function normalizeBrushDefinition(core: BrushCoreModule, record: unknown): BrushDefinition {
  return JSON.parse(core.brushNormalizeDefinition(json(record))) as BrushDefinition;
}

export function normalizeStoredDefinition(core: BrushCoreModule, record: unknown): BrushDefinition {
  return JSON.parse(core.brushNormalizeStoredDefinition(json(record))) as BrushDefinition;
}

export function resolveBrushSettings(
  core: BrushCoreModule,
  record: unknown,
): ResolvedBrushSettings {
  return Object.freeze(
    JSON.parse(core.brushResolveSettings(json(record))) as ResolvedBrushSettings,
  );
}

export function resolveStrokeSettings(
  core: BrushCoreModule,
  definition: BrushDefinition,
  color: readonly [number, number, number],
  opacity: number,
  size: number,
  hardness: number,
  toolbarMaximum = 150,
  taperInput?: 'pressure' | 'non-pressure',
): ResolvedBrushSettings {
  const text = core.brushResolveStrokeSettings(
    json(definition),
    color[0],
    color[1],
    color[2],
    opacity,
    size,
    hardness,
    toolbarMaximum,
    taperInput ?? '',
  );
  return Object.freeze(JSON.parse(text) as ResolvedBrushSettings);
}

export function resolvePreviewSettings(
  core: BrushCoreModule,
  definition: BrushDefinition,
  tool?: Partial<BrushToolValues>,
  toolbarMaximum = 80,
): ResolvedBrushSettings {
  const text = core.brushResolvePreviewSettings(
    json(definition),
    tool ? json(tool) : '',
    toolbarMaximum,
  );
  return Object.freeze(JSON.parse(text) as ResolvedBrushSettings);
}

export function mapToolbarSize(
  core: BrushCoreModule,
  size: number,
  definition: BrushDefinition,
  lowest = 1,
  toolbarMaximum = 150,
): number {
  return core.brushMapToolbarSize(size, json(definition), lowest, toolbarMaximum);
}

export function mapToolbarOpacity(
  core: BrushCoreModule,
  opacity: number,
  definition: BrushDefinition,
  lowest = 1,
  highest = 100,
): number {
  return core.brushMapToolbarOpacity(opacity, json(definition), lowest, highest);
}

/** The points with the new one appended and measured (a new array). */
export function appendBrushPoint(
  core: BrushCoreModule,
  points: readonly BrushStrokePoint[],
  point: BrushStrokePoint,
  definition: BrushDefinition,
): BrushStrokePoint[] {
  return JSON.parse(
    core.brushAppendPoint(json(points), json(point), json(definition)),
  ) as BrushStrokePoint[];
}

export function brushStrokeBounds(
  core: BrushCoreModule,
  points: readonly BrushStrokePoint[],
  settings: ResolvedBrushSettings,
  extraMargin = 0,
): BrushBounds {
  return core.brushStrokeBounds(json(points), json(settings), extraMargin);
}

function randomSeed(): number {
  return crypto.getRandomValues(new Uint32Array(1))[0] ?? 0;
}

export function createBrushStrokeState(
  core: BrushCoreModule,
  settings: ResolvedBrushSettings | null,
  grainImage: { width: number; height: number } | null = null,
  seed = randomSeed(),
): BrushStrokeState {
  const text = core.brushCreateStrokeState(
    settings ? json(settings) : '',
    grainImage?.width ?? 0,
    grainImage?.height ?? 0,
    seed,
  );
  return JSON.parse(text) as BrushStrokeState;
}

export function renderBrushPreview(
  core: BrushCoreModule,
  settings: ResolvedBrushSettings,
  stampImage: BrushImage | null = null,
  grainImage: BrushImage | null = null,
): BrushImage {
  return core.brushRenderPreview(json(settings), stampImage, grainImage);
}

export function erodePaperGrain(
  core: BrushCoreModule,
  image: BrushImage,
  left: number,
  top: number,
  width: number,
  height: number,
  amount: number,
): BrushImage {
  return core.brushErodePaperGrain(image, left, top, width, height, amount);
}

export function isStampImageFile(core: BrushCoreModule, name: string): boolean {
  return core.brushIsStampImageFile(name);
}

/** A picture file as the brush creator has it: its name and its bytes. */
export interface PictureFile {
  name: string;
  bytes: Uint8Array;
}

/** Reads a browser File into a PictureFile. */
export async function pictureFile(file: File): Promise<PictureFile> {
  try {
    return { name: file.name, bytes: new Uint8Array(await file.arrayBuffer()) };
  } catch {
    throw new Error('Failed to read stamp image.');
  }
}

const isTiffName = (name: string): boolean => /\.tiff?$/i.test(name);

/** The file as a data URL: PNG and JPEG as they are, TIFF decoded here and written as PNG. */
export async function readStampImage(core: BrushCoreModule, file: PictureFile): Promise<string> {
  if (!isStampImageFile(core, file.name)) throw new Error('Use a PNG, JPG, or TIF stamp image.');
  if (!isTiffName(file.name)) return core.brushReadStampImage(file.name, file.bytes);
  if (typeof document === 'undefined') {
    throw new Error('TIF stamp images must be decoded in the browser.');
  }
  return tiffToPngDataUrl(core, file.name, file.bytes);
}

export function loadImage(core: BrushCoreModule, dataUrl: string): BrushImage {
  return core.brushLoadImage(dataUrl);
}

export function rotateStampImage(core: BrushCoreModule, dataUrl: string): string {
  return core.brushRotateStampImage(dataUrl);
}

export function makeSeamlessTexture(
  core: BrushCoreModule,
  dataUrl: string,
  options: SeamlessOptions,
): string {
  return core.brushMakeSeamlessTexture(dataUrl, json(options));
}

export interface StampImport {
  definition: BrushDefinition;
  source: string;
  inUse: string;
}

export async function importStampImage(
  core: BrushCoreModule,
  definition: BrushDefinition,
  file: PictureFile,
): Promise<StampImport> {
  const source = await readStampImage(core, file);
  return JSON.parse(core.brushImportStampImage(json(definition), file.name, source)) as StampImport;
}

export function stampImageInUse(
  core: BrushCoreModule,
  source: string,
  definition: BrushDefinition,
): string {
  return core.brushStampImageInUse(source, json(definition));
}

export function removeStampImage(
  core: BrushCoreModule,
  definition: BrushDefinition,
): BrushDefinition {
  return JSON.parse(core.brushRemoveStampImage(json(definition))) as BrushDefinition;
}

export interface GrainPhotoImport {
  definition: BrushDefinition;
  photo: string;
  grainImage: string;
}

export async function importGrainPhoto(
  core: BrushCoreModule,
  definition: BrushDefinition,
  file: PictureFile,
): Promise<GrainPhotoImport> {
  if (!isStampImageFile(core, file.name)) throw new Error('Use a PNG, JPG, or TIF photo.');
  let photo: string;
  try {
    photo = await readStampImage(core, file);
    loadImage(core, photo);
  } catch {
    throw new Error('Failed to load grain photo.');
  }
  const defaults = normalizeBrushDefinition(core, {});
  const next = normalizeBrushDefinition(core, {
    ...definition,
    texture: 'grain',
    textureAmount: Math.max(70, definition.textureAmount),
    grainAutoRepeat: false,
    grainTileScale: defaults.grainTileScale,
    grainTileRotate: defaults.grainTileRotate,
    grainTileBorderOverlap: defaults.grainTileBorderOverlap,
    grainTileMaskHardness: defaults.grainTileMaskHardness,
    grainTileMirrorOverlap: defaults.grainTileMirrorOverlap,
    grainTilePyramidBlending: defaults.grainTilePyramidBlending,
  });
  return { definition: next, photo, grainImage: photo };
}

export function grainImageFor(
  core: BrushCoreModule,
  photo: string,
  definition: BrushDefinition,
): string {
  return core.brushGrainImageFor(photo, json(definition));
}

export function setGrainAutoRepeat(
  core: BrushCoreModule,
  definition: BrushDefinition,
  on: boolean,
): BrushDefinition {
  return JSON.parse(core.brushSetGrainAutoRepeat(json(definition), on)) as BrushDefinition;
}

export function removeGrainPhoto(
  core: BrushCoreModule,
  definition: BrushDefinition,
): BrushDefinition {
  return JSON.parse(core.brushRemoveGrainPhoto(json(definition))) as BrushDefinition;
}
