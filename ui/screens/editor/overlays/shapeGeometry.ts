// Shape geometry the overlays need in the page: capabilities, polygon vertices and the corner
// radius limits (the engine draws the layers themselves).
import type { ShapeRecord, ShapeType } from '../../../engine';
import type { Point } from './transformMath';

const FILLABLE: ReadonlySet<ShapeType> = new Set([
  'rect',
  'ellipse',
  'triangle',
  'star',
  'diamond',
  'pentagon',
]);
const CORNERED: ReadonlySet<ShapeType> = new Set([
  'rect',
  'triangle',
  'star',
  'diamond',
  'pentagon',
]);
const POLYGONS: ReadonlySet<ShapeType> = new Set(['triangle', 'star', 'diamond', 'pentagon']);

export const canFill = (type: ShapeType): boolean => FILLABLE.has(type);
export const hasCorners = (type: ShapeType): boolean => CORNERED.has(type);
export const isPolygonType = (type: ShapeType): boolean => POLYGONS.has(type);

type Box = Pick<ShapeRecord, 'x1' | 'y1' | 'x2' | 'y2'>;

/** The polygon of a polygon type (and the rectangle), none for the others. */
export function shapeVertices(type: ShapeType, box: Box): Point[] | null {
  const { x1, y1, x2, y2 } = box;
  const w = Math.abs(x2 - x1);
  const h = Math.abs(y2 - y1);
  const cx = (x1 + x2) / 2;
  const cy = (y1 + y2) / 2;
  const minX = Math.min(x1, x2);
  const minY = Math.min(y1, y2);
  switch (type) {
    case 'rect':
      return [
        { x: minX, y: minY },
        { x: minX + w, y: minY },
        { x: minX + w, y: minY + h },
        { x: minX, y: minY + h },
      ];
    case 'triangle':
      return [
        { x: cx, y: y1 },
        { x: x2, y: y2 },
        { x: x1, y: y2 },
      ];
    case 'diamond':
      return [
        { x: cx, y: y1 },
        { x: x2, y: cy },
        { x: cx, y: y2 },
        { x: x1, y: cy },
      ];
    case 'pentagon': {
      const r = Math.min(w, h) / 2;
      return Array.from({ length: 5 }, (_, k) => {
        const a = (k * 2 * Math.PI) / 5 - Math.PI / 2;
        return { x: cx + r * Math.cos(a), y: cy + r * Math.sin(a) };
      });
    }
    case 'star': {
      const outer = Math.min(w, h) / 2;
      const inner = (outer * (3 - Math.sqrt(5))) / 2;
      return Array.from({ length: 10 }, (_, k) => {
        const a = (k * Math.PI) / 5 - Math.PI / 2;
        const r = k % 2 === 0 ? outer : inner;
        return { x: cx + r * Math.cos(a), y: cy + r * Math.sin(a) };
      });
    }
    default:
      return null;
  }
}

/** 0 for a radius that is not a positive number or an empty box, else at most half the shorter side. */
export function clampCornerRadius(radius: number, w: number, h: number): number {
  if (!Number.isFinite(radius) || radius <= 0 || Math.min(w, h) <= 0) return 0;
  return Math.min(radius, Math.min(w, h) / 2);
}

/** 0.45 × the shortest polygon edge (edges shorter than 0.000001 ignored). */
export function polygonCornerLimit(vertices: readonly Point[]): number {
  let shortest = Infinity;
  vertices.forEach((p, i) => {
    const q = vertices[(i + 1) % vertices.length] ?? p;
    const length = Math.hypot(q.x - p.x, q.y - p.y);
    if (length >= 0.000001) shortest = Math.min(shortest, length);
  });
  return Number.isFinite(shortest) ? 0.45 * shortest : 0;
}

export function maxCornerRadius(type: ShapeType, box: Box): number {
  const half = Math.min(Math.abs(box.x2 - box.x1), Math.abs(box.y2 - box.y1)) / 2;
  if (!isPolygonType(type)) return half;
  return Math.min(half, polygonCornerLimit(shapeVertices(type, box) ?? []));
}

/** The radius the record asks for: `cornerRadius`, else 0.18 × the shorter side when `rounded`. */
export function effectiveCornerRadius(shape: ShapeRecord): number {
  const w = Math.abs(shape.x2 - shape.x1);
  const h = Math.abs(shape.y2 - shape.y1);
  if (typeof shape.cornerRadius === 'number') return clampCornerRadius(shape.cornerRadius, w, h);
  if (shape.rounded === true) return clampCornerRadius(Math.min(w, h) * 0.18, w, h);
  return 0;
}

/** What the transform box shows: the effective radius, never above the maximum. */
export function shownCornerRadius(shape: ShapeRecord): number {
  return Math.min(effectiveCornerRadius(shape), maxCornerRadius(shape.type, shape));
}
