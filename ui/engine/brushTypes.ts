// Types of the brush engine as the drawing core's binding exposes it (brush records, stroke
// points and state, stamp and grain pictures). Records are plain data; the core normalises them.

export type BrushBlendMode =
  | 'normal'
  | 'multiply'
  | 'darken'
  | 'color-burn'
  | 'lighten'
  | 'screen'
  | 'color-dodge'
  | 'add'
  | 'overlay'
  | 'soft-light'
  | 'hard-light'
  | 'hard-mix'
  | 'difference'
  | 'exclusion'
  | 'hue'
  | 'saturation'
  | 'color'
  | 'luminosity';

export type BrushRenderMode =
  | 'light-glaze'
  | 'uniform-glaze'
  | 'intense-glaze'
  | 'heavy-glaze'
  | 'uniform-blending'
  | 'intense-blending';

/** The stored brush record: every setting, in its stored order, plus keys kept from elsewhere. */
export interface BrushDefinition {
  /** default "round" */
  tipShape: 'round' | 'square' | 'flat' | 'image' | (string & {});
  /** default 0, 0..400 */
  spacing: number;
  /** default 0, 0..100 */
  jitter: number;
  /** default 0, 0..100 */
  streamline: number;
  /** default 0, 0..100 */
  falloff: number;
  /** default 1, whole 1..7 */
  stampRows: number;
  /** default 100, 0..400 */
  rowSpacing: number;
  /** default 0, -100..100 */
  rowOffset: number;
  /** default 1, whole 1..20 */
  stampCount: number;
  /** default 0, 0..100 */
  stampCountJitter: number;
  /** default 0, not clamped */
  scatter: number;
  /** default 0, -100..100 */
  shapeRotation: number;
  /** default 0, not clamped */
  rotationJitter: number;
  /** default false */
  stampFlipX: boolean;
  /** default false */
  stampFlipY: boolean;
  /** default false */
  rotateStamp90: boolean;
  /** default 100, 1..100 */
  flow: number;
  /** default "smooth" */
  texture: 'smooth' | 'grain' | 'splatter' | (string & {});
  /** default 100, not clamped */
  textureAmount: number;
  /** default "texturized" */
  grainMode: 'moving' | 'texturized';
  /** default 100, 0..100 */
  grainMovement: number;
  /** default 100, 1..400 */
  grainScale: number;
  /** default 100, 0..100 */
  grainZoom: number;
  /** default 0, -100..100 */
  grainRotation: number;
  /** default 100, 0..100 */
  grainDepth: number;
  /** default 0, 0..100 */
  grainDepthMinimum: number;
  /** default 0, 0..100 */
  grainDepthJitter: number;
  /** default true */
  grainOffsetJitter: boolean;
  /** default 0, -100..100 */
  grainContrast: number;
  /** default 0, -100..100 */
  grainBrightness: number;
  /** default false */
  grainInvert: boolean;
  /** default false */
  grainAutoRepeat: boolean;
  /** default 100, 25..400 */
  grainTileScale: number;
  /** default 0, -180..180 */
  grainTileRotate: number;
  /** default 50, 0..100 */
  grainTileBorderOverlap: number;
  /** default 50, 0..100 */
  grainTileMaskHardness: number;
  /** default false */
  grainTileMirrorOverlap: boolean;
  /** default true */
  grainTilePyramidBlending: boolean;
  /** default 100, not clamped */
  splatterRadius: number;
  /** default true */
  pressureSensitivity: boolean;
  /** default true */
  pressureOpacitySensitivity: boolean;
  /** default 0, 0..100 */
  pressureFlow: number;
  /** default 0, 0..100 */
  pressureWetness: number;
  /** default 0, -100..100 */
  pressureRoundness: number;
  /** default 0, 0..100 */
  pressureTaperStart: number;
  /** default 0, 0..100 */
  pressureTaperEnd: number;
  /** default true */
  pressureTaperLinkTips: boolean;
  /** default 100, 0..100 */
  pressureTaperSize: number;
  /** default 100, 0..100 */
  pressureTaperOpacity: number;
  /** default 0, 0..100 */
  pressureTaperTip: number;
  /** default 0, 0..100 */
  nonPressureTaperStart: number;
  /** default 0, 0..100 */
  nonPressureTaperEnd: number;
  /** default true */
  nonPressureTaperLinkTips: boolean;
  /** default 100, 0..100 */
  nonPressureTaperSize: number;
  /** default 100, 0..100 */
  nonPressureTaperOpacity: number;
  /** default 0, 0..100 */
  nonPressureTaperTip: number;
  /** default true */
  taperLivePreview: boolean;
  /** default "uniform-glaze" */
  renderMode: BrushRenderMode;
  /** default "normal" */
  blendMode: BrushBlendMode;
  /** default false */
  luminanceBlending: boolean;
  /** default 100, 1..100 */
  hardness: number;
  /** default 0, 0..100 */
  wetEdges: number;
  /** default 0, 0..100 */
  burntEdges: number;
  /** default "color-burn" */
  burntEdgesBlendMode: BrushBlendMode;
  /** default 0, 0..100 */
  paintAccumulation: number;
  /** default 0, 0..100 */
  wetMix: number;
  /** default 0, 0..100 */
  dilution: number;
  /** default 0, 0..100 */
  pull: number;
  /** default 0, 0..100 */
  wetCharge: number;
  /** default 0, 0..100 */
  wetGrade: number;
  /** default 0, 0..100 */
  wetnessJitter: number;
  /** default 0, 0..100 */
  wetSmoothness: number;
  /** default 0, 0..100 */
  colorHueJitter: number;
  /** default 0, 0..100 */
  colorSaturationJitter: number;
  /** default 0, 0..100 */
  colorBrightnessJitter: number;
  /** default 0, 0..100 */
  colorDarknessJitter: number;
  /** default 0, 0..100 */
  strokeColorHueJitter: number;
  /** default 0, 0..100 */
  strokeColorSaturationJitter: number;
  /** default 0, 0..100 */
  strokeColorLightnessJitter: number;
  /** default 0, 0..100 */
  strokeColorDarknessJitter: number;
  /** default 0, 0..100 */
  colorRandomPerStroke: number;
  /** default 0, 0..100 */
  colorRandomPerStamp: number;
  /** default 0, -100..100 */
  colorPressureHue: number;
  /** default 0, -100..100 */
  colorPressureSaturation: number;
  /** default 0, -100..100 */
  colorPressureBrightness: number;
  /** default 0, 0..100 */
  colorJitter: number;
  /** default 0, -100..100 */
  speedSize: number;
  /** default 0, -100..100 */
  speedOpacity: number;
  /** default 0, 0..100 */
  speedSpacing: number;
  /** default 0, 0..100 */
  randomSize: number;
  /** default 0, 0..100 */
  randomOpacity: number;
  /** default 0, 0..100 */
  tiltSize: number;
  /** default 0, 0..100 */
  tiltOpacity: number;
  /** default 0, 0..100 */
  tiltGrain: number;
  /** default false */
  tiltAzimuth: boolean;
  /** default 0, 0..100 */
  minSize: number;
  /** default 100, 0..100 */
  maxSize: number;
  /** default 0, 0..100 */
  minOpacity: number;
  /** default 100, 0..100 */
  maxOpacity: number;
  /** default false */
  useStampPreview: boolean;
  /** default 50, 0..100 */
  previewStrokeSize: number;
  /** Keys this program does not know survive normalisation unchanged. */
  [extra: string]: unknown;
}

/** The toolbar values a stroke is drawn with. */
export interface BrushToolValues {
  size: number;
  hardness: number;
  opacity: number;
  /** "#" and six hexadecimal digits. */
  color: string;
  taperInput?: 'pressure' | 'non-pressure';
}

/** A normalised definition with the toolbar values laid over it. Treat as immutable. */
export type ResolvedBrushSettings = BrushDefinition & BrushToolValues;

/** One stroke sample in canvas pixels; the measures are added by `appendBrushPoint`. */
export interface BrushStrokePoint {
  x: number;
  y: number;
  pressure: number;
  time?: number;
  opacityPressure?: number;
  tiltMagnitude?: number;
  velocity?: number;
  arcLength?: number;
  strokeProgress?: number;
}

export interface BrushStrokeState {
  segmentEndIndex: number;
  distSinceStamp: number;
  lastStamp: { x: number; y: number } | null;
  grainOffset: { u: number; v: number } | null;
  strokeColorSeed: { seedX: number; seedY: number } | null;
  strokeSeed: number;
}

export interface BrushBounds {
  left: number;
  top: number;
  width: number;
  height: number;
}

/** Straight (not premultiplied) RGBA pixels. */
export interface BrushImage {
  width: number;
  height: number;
  pixels: Uint8Array;
}

export interface SeamlessOptions {
  scale?: number;
  rotate?: number;
  borderOverlap?: number;
  maskHardness?: number;
  mirrorOverlap?: boolean;
  pyramidBlending?: boolean;
}

/** The brush engine's functions of the loaded core (records cross as JSON text). */
export interface BrushCoreModule {
  rasterEncodePng(width: number, height: number, rgba: Uint8Array): Uint8Array<ArrayBuffer>;
  brushNormalizeDefinition(json: string): string;
  brushNormalizeStoredDefinition(json: string): string;
  brushResolveSettings(json: string): string;
  brushResolveStrokeSettings(
    definition: string,
    red: number,
    green: number,
    blue: number,
    opacity: number,
    size: number,
    hardness: number,
    toolbarMaximum: number,
    taperInput: string,
  ): string;
  brushResolvePreviewSettings(definition: string, tool: string, toolbarMaximum: number): string;
  brushMapToolbarSize(size: number, definition: string, lowest: number, maximum: number): number;
  brushMapToolbarOpacity(
    opacity: number,
    definition: string,
    lowest: number,
    highest: number,
  ): number;
  brushAppendPoint(points: string, point: string, definition: string): string;
  brushStrokeBounds(points: string, settings: string, margin: number): BrushBounds;
  brushCreateStrokeState(
    settings: string,
    grainWidth: number,
    grainHeight: number,
    seed: number,
  ): string;
  brushRenderStrokePng(
    settings: string,
    points: string,
    width: number,
    height: number,
    seed: number,
    pointsPerFrame: number,
    stamp: BrushImage | null,
    grain: BrushImage | null,
  ): Uint8Array<ArrayBuffer>;
  brushRenderPreview(
    settings: string,
    stamp: BrushImage | null,
    grain: BrushImage | null,
  ): BrushImage;
  brushErodePaperGrain(
    image: BrushImage,
    left: number,
    top: number,
    width: number,
    height: number,
    amount: number,
  ): BrushImage;
  brushProceduralGrain(textureAmount: number): BrushImage;
  brushIsStampImageFile(name: string): boolean;
  brushReadStampImage(name: string, bytes: Uint8Array): string;
  brushLoadImage(dataUrl: string): BrushImage;
  brushRotateStampImage(dataUrl: string): string;
  brushMakeSeamlessTexture(dataUrl: string, options: string): string;
  brushImportStampImage(definition: string, name: string, source: string): string;
  brushStampImageInUse(source: string, definition: string): string;
  brushRemoveStampImage(definition: string): string;
  brushGrainImageFor(photo: string, definition: string): string;
  brushSetGrainAutoRepeat(definition: string, on: boolean): string;
  brushRemoveGrainPhoto(definition: string): string;
}
