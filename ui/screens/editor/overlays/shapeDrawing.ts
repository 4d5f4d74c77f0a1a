// Outlines of shapes for the creation preview, drawn on a 2D context at display scale.
import type { ShapeRecord } from '../../../engine';
import {
  effectiveCornerRadius,
  isPolygonType,
  polygonCornerLimit,
  shapeVertices,
} from './shapeGeometry';
import type { Point } from './transformMath';

type PathContext = Pick<
  CanvasRenderingContext2D,
  'beginPath' | 'moveTo' | 'lineTo' | 'arcTo' | 'closePath' | 'ellipse' | 'roundRect' | 'rect'
>;

/** A closed polygon whose corners are cut back by up to `radius` and joined by tangent arcs. */
export function traceRoundedPolygon(
  ctx: PathContext,
  vertices: readonly Point[],
  radius: number,
): void {
  const n = vertices.length;
  if (n < 3) return;
  const at = (i: number) => vertices[((i % n) + n) % n] ?? { x: 0, y: 0 };
  const corner = (i: number) => {
    const prev = at(i - 1);
    const p = at(i);
    const next = at(i + 1);
    const f = Math.hypot(p.x - prev.x, p.y - prev.y);
    const q = Math.hypot(next.x - p.x, next.y - p.y);
    if (f < 1e-6 || q < 1e-6) return null;
    const inDir = { x: (p.x - prev.x) / f, y: (p.y - prev.y) / f };
    const outDir = { x: (next.x - p.x) / q, y: (next.y - p.y) / q };
    const v = Math.acos(Math.max(-1, Math.min(1, -(inDir.x * outDir.x + inDir.y * outDir.y))));
    const cut = Math.min(radius, 0.45 * f, 0.45 * q);
    const arc = cut * Math.tan(v / 2);
    if (cut <= 0.25 || !(arc > 0.25) || !Number.isFinite(arc) || v < 0.001 || v > Math.PI - 0.001) {
      return null;
    }
    return { start: { x: p.x - inDir.x * cut, y: p.y - inDir.y * cut }, arc };
  };
  const first = corner(0);
  const origin = first ? first.start : at(0);
  ctx.moveTo(origin.x, origin.y);
  for (let i = 0; i < n; i += 1) {
    const p = at(i);
    const c = i === 0 ? first : corner(i);
    if (c) {
      ctx.lineTo(c.start.x, c.start.y);
      const next = at(i + 1);
      ctx.arcTo(p.x, p.y, next.x, next.y, c.arc);
    } else ctx.lineTo(p.x, p.y);
  }
  ctx.closePath();
}

/** Traces the outline of a shape (rotation 0) scaled by `scale`. */
export function traceShape(ctx: PathContext, shape: ShapeRecord, scale: number): void {
  const s = {
    ...shape,
    x1: shape.x1 * scale,
    y1: shape.y1 * scale,
    x2: shape.x2 * scale,
    y2: shape.y2 * scale,
    ...(typeof shape.cornerRadius === 'number' ? { cornerRadius: shape.cornerRadius * scale } : {}),
  };
  const w = Math.abs(s.x2 - s.x1);
  const h = Math.abs(s.y2 - s.y1);
  let radius = effectiveCornerRadius(s);
  ctx.beginPath();
  switch (s.type) {
    case 'ellipse':
      ctx.ellipse(
        (s.x1 + s.x2) / 2,
        (s.y1 + s.y2) / 2,
        Math.max(1, w / 2),
        Math.max(1, h / 2),
        0,
        0,
        2 * Math.PI,
      );
      return;
    case 'line':
    case 'arrow': {
      ctx.moveTo(s.x1, s.y1);
      ctx.lineTo(s.x2, s.y2);
      if (s.type === 'arrow') {
        const t = Math.atan2(s.y2 - s.y1, s.x2 - s.x1);
        const length = Math.max(10 * scale, 0.25 * Math.hypot(s.x2 - s.x1, s.y2 - s.y1));
        for (const side of [-1, 1]) {
          ctx.moveTo(s.x2, s.y2);
          ctx.lineTo(
            s.x2 - length * Math.cos(t + (side * Math.PI) / 6),
            s.y2 - length * Math.sin(t + (side * Math.PI) / 6),
          );
        }
      }
      return;
    }
    case 'rect':
      if (radius > 0.25) ctx.roundRect(Math.min(s.x1, s.x2), Math.min(s.y1, s.y2), w, h, radius);
      else ctx.rect(Math.min(s.x1, s.x2), Math.min(s.y1, s.y2), w, h);
      return;
    default: {
      if (!isPolygonType(s.type)) return;
      const vertices = shapeVertices(s.type, s) ?? [];
      radius = Math.min(radius, polygonCornerLimit(vertices));
      if (radius > 0.25) traceRoundedPolygon(ctx, vertices, radius);
      else {
        vertices.forEach((p, i) => (i === 0 ? ctx.moveTo(p.x, p.y) : ctx.lineTo(p.x, p.y)));
        ctx.closePath();
      }
    }
  }
}
