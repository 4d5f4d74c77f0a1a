// The brush creator's view of the drawing core: the test canvas that draws strokes frame by frame
// with the brush renderer, and the taper tip curve.
import type { BrushImage } from './brushTypes';

/** A changed rectangle of the test canvas with its straight RGBA pixels (empty when nothing). */
export interface CanvasPatch {
  left: number;
  top: number;
  width: number;
  height: number;
  pixels: Uint8Array;
}

/** A white picture in wasm memory with one stroke at a time drawn on it. Call delete() when done. */
export interface CreatorCanvas {
  width(): number;
  height(): number;
  clear(): void;
  setPixels(image: BrushImage): void;
  /** Settings are resolved settings as JSON; below opacity 1 the stroke is laid over at it. */
  beginStroke(
    settings: string,
    seed: number,
    opacity: number,
    stamp: BrushImage | null,
    grain: BrushImage | null,
  ): void;
  addPoint(x: number, y: number, pressure: number, time: number, tilt: number): void;
  pointCount(): number;
  drawFrame(): CanvasPatch;
  finishStroke(): CanvasPatch;
  pixels(): CanvasPatch;
  delete(): void;
}

export interface CreatorCoreModule {
  CreatorCanvas: new (width: number, height: number) => CreatorCanvas;
  brushTaperTipCurve(q: number, sharpness: number): number;
}

export function creatorCore(core: object): CreatorCoreModule {
  if (!('CreatorCanvas' in core)) throw new Error('the core has no brush creator canvas');
  return core as CreatorCoreModule;
}
