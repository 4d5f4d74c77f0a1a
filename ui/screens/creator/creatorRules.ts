// The brush creator's pure rules: slider mappings, value labels, the taper graph's geometry and
// the test canvas's pointer readings.

export const clamp = (value: number, low: number, high: number): number =>
  Math.min(high, Math.max(low, value));

/** A value within `snap` of the centre becomes the centre. */
export function snapToCentre(value: number, centre: number | undefined, snap: number): number {
  if (centre === undefined) return value;
  return Math.abs(value - centre) <= snap ? centre : value;
}

/** The two-part Scale slider: positions 0 to 50 cover 1 to 100 %, 50 to 100 cover 100 to 400 %. */
export function grainScaleFromPosition(position: number): number {
  const p = clamp(position, 0, 100);
  if (p <= 50) return Math.round(1 + (p / 50) * 99);
  return Math.round(100 + ((p - 50) / 50) * 300);
}

export function grainScalePosition(scale: number): number {
  const v = clamp(scale, 1, 400);
  if (v <= 100) return ((v - 1) / 99) * 50;
  return 50 + ((v - 100) / 300) * 50;
}

export const percent = (value: number): string => `${Math.round(value)}%`;
export const noneOrPercent = (value: number): string => (value === 0 ? 'None' : percent(value));
export const maximumLabel = (value: number): string => (value >= 100 ? 'Max' : percent(value));
export const minimumLabel = (value: number): string => (value <= 0 ? 'None' : percent(value));

/** One end of a min/max pair changed: the smaller of the two is the minimum. */
export function orderedPair(
  changed: 'min' | 'max',
  value: number,
  other: number,
): { min: number; max: number } {
  const min = changed === 'min' ? value : other;
  const max = changed === 'max' ? value : other;
  return { min: Math.min(min, max), max: Math.max(min, max) };
}

export const rotationBubble = (value: number): string => `${Math.round((value / 100) * 180)}°`;

export function maskHardnessLabel(value: number): string {
  if (value < 34) return 'Soft';
  if (value > 66) return 'Hard';
  return 'Medium';
}

// The taper graph: a 200 × 40 stroke silhouette around y = 20.
export const TAPER_GRAPH_WIDTH = 200;
export const TAPER_GRAPH_HEIGHT = 40;
const MIDDLE = 20;
const HALF_THICKNESS = 15.2;
const SAMPLES = 48;

/** A dragged handle's value from its distance to its own edge of the graph. */
export function taperHandleValue(distanceFromEdge: number, graphWidth: number): number {
  if (graphWidth <= 0) return 0;
  return clamp(Math.round((distanceFromEdge / graphWidth) * 100), 0, 50);
}

export type TipCurve = (q: number, sharpness: number) => number;

/** The silhouette's half-thickness at t (0 to 1 along the stroke). */
export function taperThickness(
  t: number,
  start: number,
  end: number,
  sharpness: number,
  curve: TipCurve,
): number {
  let f = 1;
  if (start > 0 && t < start / 100) f = curve(t / (start / 100), sharpness);
  if (end > 0 && t > 1 - end / 100) f = Math.min(f, curve((1 - t) / (end / 100), sharpness));
  return Math.max(0.02, f) * HALF_THICKNESS;
}

/** The closed outline of the silhouette as SVG path data, 49 samples along each side. */
export function taperSilhouettePath(
  start: number,
  end: number,
  sharpness: number,
  curve: TipCurve,
): string {
  const upper: string[] = [];
  const lower: string[] = [];
  for (let i = 0; i <= SAMPLES; i += 1) {
    const t = i / SAMPLES;
    const x = (t * TAPER_GRAPH_WIDTH).toFixed(2);
    const h = taperThickness(t, start, end, sharpness, curve);
    upper.push(`${x},${(MIDDLE - h).toFixed(2)}`);
    lower.unshift(`${x},${(MIDDLE + h).toFixed(2)}`);
  }
  return `M${upper.join('L')}L${lower.join('L')}Z`;
}

export const taperCaption = (start: number, end: number): string =>
  `Taper start ${start} percent, end ${end} percent`;

/** The test canvas's pixel ratio: the display's, at most 1.5. */
export const testCanvasRatio = (devicePixelRatio: number): number =>
  clamp(devicePixelRatio || 1, 1, 1.5);

/**
 * A sample's pressure on the test canvas: a pen's reading (at least 0.05, the previous one when it
 * reads 0) when the brush reacts to pressure, else 1.
 */
export function testPressure(
  pointerType: string,
  reported: number,
  previous: number | null,
  brushUsesPressure: boolean,
): number {
  if (pointerType !== 'pen' || !brushUsesPressure) return 1;
  if (reported === 0 && previous !== null) return previous;
  return Math.max(0.05, clamp(reported, 0, 1));
}

export const tiltMagnitude = (tiltX: number, tiltY: number): number =>
  Math.min(1, Math.hypot(tiltX, tiltY) / 60);

// The Auto-repeat editor's zoom.
export const clampTileZoom = (zoom: number): number => clamp(zoom, 0.25, 4);
export const wheelZoom = (zoom: number, deltaY: number): number =>
  clampTileZoom(zoom * (deltaY < 0 ? 1.1 : 0.9));
