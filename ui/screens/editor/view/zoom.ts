// The canvas view's scale: fitting the window, wheel steps, the header slider's mapping and the
// scroll position that keeps one point of the canvas under an anchor while the scale changes.

export const MIN_ZOOM = 0.05;
export const MAX_ZOOM = 4;
/** Room the chrome takes beside the canvas area: margins, tool column, layer panel. */
export const CHROME_WIDTH = 264;
/** Room the chrome takes above and below it: header and margins. */
export const CHROME_HEIGHT = 96;
const WHEEL_FACTOR = 1.1;

export const roundZoom = (scale: number): number => Math.round(scale * 10000) / 10000;

export const clampZoom = (scale: number): number => Math.min(MAX_ZOOM, Math.max(MIN_ZOOM, scale));

/**
 * The largest scale, at most 1, at which the whole canvas fits beside the chrome of a window:
 * the estimate used before the canvas area is laid out.
 */
export function fitZoom(
  canvasWidth: number,
  canvasHeight: number,
  windowWidth: number,
  windowHeight: number,
): number {
  const fit = Math.min(
    (windowWidth - CHROME_WIDTH) / Math.max(1, canvasWidth),
    (windowHeight - CHROME_HEIGHT) / Math.max(1, canvasHeight),
    1,
  );
  // A window smaller than the chrome would give no positive scale; the smallest zoom stands in.
  return roundZoom(clampZoom(fit));
}

/**
 * The largest scale, at most 1, at which the whole canvas fits the canvas area as laid out. It
 * is rounded down, so that the shown canvas never outgrows the area and brings scroll bars.
 */
export function areaFitZoom(
  canvasWidth: number,
  canvasHeight: number,
  areaWidth: number,
  areaHeight: number,
): number {
  const fit = Math.min(
    areaWidth / Math.max(1, canvasWidth),
    areaHeight / Math.max(1, canvasHeight),
    1,
  );
  if (!Number.isFinite(fit)) return MIN_ZOOM;
  // The small allowance keeps a scale that is exact in decimals (0.716) from losing a step.
  return clampZoom(Math.floor(fit * 10000 + 1e-6) / 10000);
}

/** One wheel step: up (negative delta) zooms in by 1.1, down zooms out; no vertical delta keeps it. */
export function wheelZoom(scale: number, deltaY: number): number {
  if (deltaY === 0 || !Number.isFinite(deltaY)) return scale;
  const next = deltaY < 0 ? scale * WHEEL_FACTOR : scale / WHEEL_FACTOR;
  return roundZoom(clampZoom(next));
}

/** The header slider (0..100) to a scale and back. */
export const zoomFromSlider = (position: number): number =>
  roundZoom(clampZoom(MIN_ZOOM + (position * (MAX_ZOOM - MIN_ZOOM)) / 100));
export const sliderFromZoom = (scale: number): number =>
  Math.round(((scale - MIN_ZOOM) / (MAX_ZOOM - MIN_ZOOM)) * 100);

/** One axis of the scroll area, all positions relative to the area's visible top-left corner. */
export interface ZoomAxis {
  /** The anchor: the pointer for a wheel step, else the middle of the area. */
  anchor: number;
  /** Where the canvas starts on screen now. */
  canvasStart: number;
  /** The canvas's size in document pixels. */
  canvasSize: number;
  /** The visible size of the scroll area. */
  areaSize: number;
}

/** Where the canvas starts inside the scroll area's content at a scale: centred when smaller. */
export function canvasOffset(canvasSize: number, areaSize: number, scale: number): number {
  const shown = canvasSize * scale;
  return shown < areaSize ? (areaSize - shown) / 2 : 0;
}

/** The scroll position that keeps the canvas point under the anchor there at the new scale. */
export function anchoredScroll(axis: ZoomAxis, oldScale: number, newScale: number): number {
  const point = (axis.anchor - axis.canvasStart) / oldScale;
  const shown = axis.canvasSize * newScale;
  const offset = canvasOffset(axis.canvasSize, axis.areaSize, newScale);
  const largest = Math.max(0, shown - axis.areaSize);
  return Math.min(largest, Math.max(0, point * newScale + offset - axis.anchor));
}

/** A request to change the scale, from whichever control made it. */
export type ZoomRequest =
  | { kind: 'fit'; scale: number }
  | { kind: 'wheel'; deltaY: number }
  | { kind: 'set'; scale: number };

/** The scale after a request: a locked zoom keeps its scale whatever asks. */
export function requestedZoom(current: number, locked: boolean, request: ZoomRequest): number {
  if (locked) return current;
  if (request.kind === 'wheel') return wheelZoom(current, request.deltaY);
  if (!Number.isFinite(request.scale)) return current;
  return roundZoom(clampZoom(request.scale));
}
