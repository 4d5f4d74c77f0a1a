// The pen path as it is being built (document pixels, handles as offsets) and its mirror copies.
import type { Point } from './transformMath';

export interface PathAnchorPx {
  x: number;
  y: number;
  inX: number;
  inY: number;
  outX: number;
  outY: number;
}

export type MirrorMode = 'x' | 'y' | 'circle';

function rotateAnchor(a: PathAnchorPx, centre: Point, quarterTurns: number): PathAnchorPx {
  const angle = (quarterTurns * Math.PI) / 2;
  const cos = Math.round(Math.cos(angle));
  const sin = Math.round(Math.sin(angle));
  const turn = (x: number, y: number): [number, number] => [x * cos - y * sin, x * sin + y * cos];
  const [px, py] = turn(a.x - centre.x, a.y - centre.y);
  const [inX, inY] = turn(a.inX, a.inY);
  const [outX, outY] = turn(a.outX, a.outY);
  return { x: centre.x + px, y: centre.y + py, inX, inY, outX, outY };
}

/**
 * Mirror copies of path anchors: `x` reflects about the vertical line through the centre, `y`
 * about the horizontal one, `circle` gives three copies turned by 90°, 180° and 270°.
 */
export function mirrorAnchors(
  anchors: readonly PathAnchorPx[],
  mode: MirrorMode | null,
  centre: Point,
): PathAnchorPx[][] {
  switch (mode) {
    case 'x':
      return [anchors.map((a) => ({ ...a, x: 2 * centre.x - a.x, inX: -a.inX, outX: -a.outX }))];
    case 'y':
      return [anchors.map((a) => ({ ...a, y: 2 * centre.y - a.y, inY: -a.inY, outY: -a.outY }))];
    case 'circle':
      return [1, 2, 3].map((turns) => anchors.map((a) => rotateAnchor(a, centre, turns)));
    default:
      return [];
  }
}

/** Traces the cubic path through the anchors (each handle an offset from its anchor). */
export function tracePath(
  ctx: Pick<CanvasPath, 'moveTo' | 'bezierCurveTo'>,
  anchors: readonly PathAnchorPx[],
  scale: number,
): void {
  const first = anchors[0];
  if (!first) return;
  ctx.moveTo(first.x * scale, first.y * scale);
  for (let i = 1; i < anchors.length; i += 1) {
    const prev = anchors[i - 1] ?? first;
    const a = anchors[i] ?? first;
    ctx.bezierCurveTo(
      (prev.x + prev.outX) * scale,
      (prev.y + prev.outY) * scale,
      (a.x + a.inX) * scale,
      (a.y + a.inY) * scale,
      a.x * scale,
      a.y * scale,
    );
  }
}
