// Selection records as the page reads them from the engine. The engine's objects come from the
// WebAssembly binding, so every field is checked before a screen draws with it.

/** A point as fractions (0..1) of a selection box's width and height. */
export interface FractionPoint {
  x: number;
  y: number;
}

/** A box in document pixels, rotated clockwise by `rotation` degrees about its centre. */
export interface SelectionBox {
  x1: number;
  y1: number;
  x2: number;
  y2: number;
  rotation: number;
  /** Present for a lasso: the polygon in fractions of the box. */
  lassoPoints?: FractionPoint[];
}

/** The floating marquee: the box and the layer its pixels were lifted from. */
export interface MarqueeView extends SelectionBox {
  layerId: string;
}

/** The drawing selection that clips strokes and fills. */
export type DrawingSelectionView = SelectionBox;

const isRecord = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null;

const finite = (value: unknown): number | null =>
  typeof value === 'number' && Number.isFinite(value) ? value : null;

function readPairs(values: ArrayLike<unknown>): FractionPoint[] | undefined {
  if (values.length % 2 !== 0) return undefined;
  const points: FractionPoint[] = [];
  for (let i = 0; i < values.length; i += 2) {
    const x = finite(values[i]);
    const y = finite(values[i + 1]);
    if (x === null || y === null) return undefined;
    points.push({ x, y });
  }
  return points;
}

/** Lasso points as x, y pairs (a typed array or numbers) or as point objects. */
function readLasso(value: unknown): FractionPoint[] | undefined {
  if (value instanceof Float64Array || value instanceof Float32Array) return readPairs(value);
  if (!Array.isArray(value)) return undefined;
  const items = value as unknown[];
  if (items.every((item) => typeof item === 'number')) return readPairs(items);
  const points: FractionPoint[] = [];
  for (const item of items) {
    if (!isRecord(item)) return undefined;
    const x = finite(item.x);
    const y = finite(item.y);
    if (x === null || y === null) return undefined;
    points.push({ x, y });
  }
  return points;
}

/** A selection box from an engine value, or null when the value is none or malformed. */
export function readSelectionBox(value: unknown): SelectionBox | null {
  if (!isRecord(value)) return null;
  const x1 = finite(value.x1);
  const y1 = finite(value.y1);
  const x2 = finite(value.x2);
  const y2 = finite(value.y2);
  if (x1 === null || y1 === null || x2 === null || y2 === null) return null;
  const box: SelectionBox = { x1, y1, x2, y2, rotation: finite(value.rotation) ?? 0 };
  const lasso = readLasso(value.lassoPoints);
  if (lasso) box.lassoPoints = lasso;
  return box;
}

export function readMarquee(value: unknown): MarqueeView | null {
  const box = readSelectionBox(value);
  if (!box || !isRecord(value)) return null;
  return { ...box, layerId: typeof value.layerId === 'string' ? value.layerId : '' };
}
