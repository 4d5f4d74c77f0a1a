// Pure maths of the transform box: the box frame, resizing with the aspect rule, the rotation
// knob and the corner-radius handles. Boxes keep the order of their corners (x2 < x1 is a flip).

export interface Point {
  x: number;
  y: number;
}

/** A box in document pixels, rotated clockwise by `rotation` degrees about its centre. */
export interface TransformBoxValue {
  x1: number;
  y1: number;
  x2: number;
  y2: number;
  rotation: number;
}

export type ResizeHandle = 'nw' | 'n' | 'ne' | 'e' | 'se' | 's' | 'sw' | 'w';
export type CornerHandle = 'nw' | 'ne' | 'se' | 'sw';
export type RadiusHandle = 'radius-nw' | 'radius-ne' | 'radius-se' | 'radius-sw';
export type HandleId = 'move' | 'rot' | ResizeHandle | RadiusHandle;

export const RESIZE_HANDLES: readonly ResizeHandle[] = ['nw', 'n', 'ne', 'e', 'se', 's', 'sw', 'w'];
export const CORNER_HANDLES: readonly CornerHandle[] = ['nw', 'ne', 'se', 'sw'];
export const RADIUS_HANDLES: readonly RadiusHandle[] = [
  'radius-nw',
  'radius-ne',
  'radius-se',
  'radius-sw',
];

export function isCorner(handle: ResizeHandle): handle is CornerHandle {
  return handle.length === 2;
}

export function boxCentre(box: TransformBoxValue): Point {
  return { x: (box.x1 + box.x2) / 2, y: (box.y1 + box.y2) / 2 };
}

/** Turns a vector by `degrees` clockwise (y points down). */
export function rotateVector(x: number, y: number, degrees: number): Point {
  if (degrees === 0) return { x, y };
  const radians = (degrees * Math.PI) / 180;
  const cos = Math.cos(radians);
  const sin = Math.sin(radians);
  return { x: x * cos - y * sin, y: x * sin + y * cos };
}

/** A pointer offset turned into the frame of a box rotated by `rotation` degrees. */
export function toBoxFrame(dx: number, dy: number, rotation: number): Point {
  return rotateVector(dx, dy, -rotation);
}

export function moveBox(start: TransformBoxValue, dx: number, dy: number): TransformBoxValue {
  return { ...start, x1: start.x1 + dx, y1: start.y1 + dy, x2: start.x2 + dx, y2: start.y2 + dy };
}

/**
 * Handles are drawn on the box as it looks (the smaller x on the left), so on a flipped box the
 * handle on the left drags x2. Returns the raw sides a handle moves: `w` is x1, `e` x2, `n` y1,
 * `s` y2.
 */
function sidesOf(
  handle: ResizeHandle,
  box: TransformBoxValue,
): { h: 'w' | 'e' | ''; v: 'n' | 's' | '' } {
  const flipX = box.x2 < box.x1;
  const flipY = box.y2 < box.y1;
  let h: 'w' | 'e' | '' = handle.includes('w') ? 'w' : handle.includes('e') ? 'e' : '';
  let v: 'n' | 's' | '' = handle.includes('n') ? 'n' : handle.includes('s') ? 's' : '';
  if (flipX && h) h = h === 'w' ? 'e' : 'w';
  if (flipY && v) v = v === 'n' ? 's' : 'n';
  return { h, v };
}

/**
 * Resizes the start box by a pointer offset (document pixels, screen axes). With `keepAspect`
 * a corner keeps the start proportions, projecting the offset on the box diagonal; edges
 * always move freely. Edges may cross; nothing is normalised.
 */
export function resizeBox(
  start: TransformBoxValue,
  handle: ResizeHandle,
  dx: number,
  dy: number,
  keepAspect: boolean,
): TransformBoxValue {
  const frame = toBoxFrame(dx, dy, start.rotation);
  const { h, v } = sidesOf(handle, start);
  const w = start.x2 - start.x1;
  const hgt = start.y2 - start.y1;
  const d = w * w + hgt * hgt;
  const box = { ...start };
  if (keepAspect && h && v && d > 0) {
    // The offset along the diagonal from the fixed corner to the dragged one, as a fraction.
    const sx = h === 'e' ? 1 : -1;
    const sy = v === 's' ? 1 : -1;
    const e = (sx * frame.x * w + sy * frame.y * hgt) / d;
    if (h === 'e') box.x2 += sx * e * w;
    else box.x1 += sx * e * w;
    if (v === 's') box.y2 += sy * e * hgt;
    else box.y1 += sy * e * hgt;
    return box;
  }
  if (h === 'e') box.x2 += frame.x;
  if (h === 'w') box.x1 += frame.x;
  if (v === 's') box.y2 += frame.y;
  if (v === 'n') box.y1 += frame.y;
  return box;
}

/**
 * The rotation set by the knob: the pointer's angle around the box centre in degrees plus 90,
 * rounded, so straight up is 0 and straight right 90.
 */
export function knobRotation(centre: Point, pointer: Point): number {
  const degrees = (Math.atan2(pointer.y - centre.y, pointer.x - centre.x) * 180) / Math.PI;
  return Math.round(degrees + 90);
}

/** The angle shown beside the knob: 0..359. */
export function angleLabel(rotation: number): string {
  const whole = Math.round(rotation);
  return `${((whole % 360) + 360) % 360}°`;
}

const INWARD: Record<RadiusHandle, Point> = {
  'radius-nw': { x: 1, y: 1 },
  'radius-ne': { x: -1, y: 1 },
  'radius-se': { x: -1, y: -1 },
  'radius-sw': { x: 1, y: -1 },
};

export function inwardDiagonal(handle: RadiusHandle): Point {
  return INWARD[handle];
}

/**
 * The corner radius after dragging a radius handle by a pointer offset (document pixels, screen
 * axes): the offset in the box frame projected on the corner's inward diagonal, added to the
 * radius at press, rounded and kept within 0..max.
 */
export function dragCornerRadius(
  handle: RadiusHandle,
  startRadius: number,
  dx: number,
  dy: number,
  rotation: number,
  maxRadius: number,
): number {
  const frame = toBoxFrame(dx, dy, rotation);
  const inward = INWARD[handle];
  const along = (frame.x * inward.x + frame.y * inward.y) / Math.SQRT2;
  const radius = Math.round(startRadius + along);
  return Math.min(Math.max(0, radius), Math.max(0, maxRadius));
}

export interface Bounds {
  minX: number;
  maxX: number;
  minY: number;
  maxY: number;
  centerX: number;
  centerY: number;
}

/** The four corners rotated about the centre: their min and max and the midpoints. */
export function rotatedBounds(box: TransformBoxValue): Bounds {
  const minX0 = Math.min(box.x1, box.x2);
  const maxX0 = Math.max(box.x1, box.x2);
  const minY0 = Math.min(box.y1, box.y2);
  const maxY0 = Math.max(box.y1, box.y2);
  if (box.rotation === 0 || (minX0 === maxX0 && minY0 === maxY0)) {
    return {
      minX: minX0,
      maxX: maxX0,
      minY: minY0,
      maxY: maxY0,
      centerX: (minX0 + maxX0) / 2,
      centerY: (minY0 + maxY0) / 2,
    };
  }
  const c = boxCentre(box);
  const corners = [
    [minX0, minY0],
    [maxX0, minY0],
    [maxX0, maxY0],
    [minX0, maxY0],
  ].map(([x = 0, y = 0]) => {
    const r = rotateVector(x - c.x, y - c.y, box.rotation);
    return { x: c.x + r.x, y: c.y + r.y };
  });
  const xs = corners.map((p) => p.x);
  const ys = corners.map((p) => p.y);
  const minX = Math.min(...xs);
  const maxX = Math.max(...xs);
  const minY = Math.min(...ys);
  const maxY = Math.max(...ys);
  return { minX, maxX, minY, maxY, centerX: (minX + maxX) / 2, centerY: (minY + maxY) / 2 };
}
