import { describe, expect, it } from 'vitest';
import type { TextRecord } from '../../../engine';
import { resizeTextFromCorner } from './textResize';
import { mirrorAnchors, type PathAnchorPx } from './pathAnchors';
import { maxCornerRadius, shapeVertices, shownCornerRadius } from './shapeGeometry';
import { snapMovedBox } from './snapping';
import {
  angleLabel,
  dragCornerRadius,
  knobRotation,
  moveBox,
  resizeBox,
  rotatedBounds,
  type ResizeHandle,
  type TransformBoxValue,
} from './transformMath';

const box = (x1: number, y1: number, x2: number, y2: number, rotation = 0): TransformBoxValue => ({
  x1,
  y1,
  x2,
  y2,
  rotation,
});

function expectBox(actual: TransformBoxValue, expected: TransformBoxValue): void {
  for (const key of ['x1', 'y1', 'x2', 'y2', 'rotation'] as const) {
    expect(actual[key], key).toBeCloseTo(expected[key], 6);
  }
}

describe('resizing', () => {
  const start = box(100, 100, 300, 200);
  const cases: [string, ResizeHandle, number, number, boolean, TransformBoxValue][] = [
    ['edge e moves x2 only', 'e', 30, 40, false, box(100, 100, 330, 200)],
    ['edge n moves y1 only', 'n', 30, -20, false, box(100, 80, 300, 200)],
    ['edge w with aspect still moves freely', 'w', -10, 5, true, box(90, 100, 300, 200)],
    ['free corner se', 'se', 20, 50, false, box(100, 100, 320, 250)],
    // d = 200² + 100² = 50000; e = (20·200 + 50·100) / d = 0.18
    ['aspect se', 'se', 20, 50, true, box(100, 100, 336, 218)],
    ['aspect nw', 'nw', -20, -50, true, box(64, 82, 300, 200)],
    // e = (dx·w − dy·h) / d = (40·200 + 10·100) / 50000 = 0.18
    ['aspect ne', 'ne', 40, -10, true, box(100, 82, 336, 200)],
    // e = (−dx·w + dy·h) / d = (20·200 + 0) / 50000 = 0.08
    ['aspect sw', 'sw', -20, 0, true, box(84, 100, 300, 208)],
    ['edges may cross', 'e', -250, 0, false, box(100, 100, 50, 200)],
  ];
  it.each(cases)('%s', (_name, handle, dx, dy, keep, expected) => {
    expectBox(resizeBox(start, handle, dx, dy, keep), expected);
  });

  it('keeps the proportions of the start box whatever the pointer does', () => {
    const resized = resizeBox(start, 'se', 73, -11, true);
    expect((resized.x2 - resized.x1) / (resized.y2 - resized.y1)).toBeCloseTo(2, 9);
  });

  it('turns the pointer offset into the frame of a rotated box', () => {
    // Rotated 90° clockwise, the box's own x axis points down the screen.
    expectBox(resizeBox(box(0, 0, 100, 50, 90), 'e', 0, 30, false), box(0, 0, 130, 50, 90));
    expectBox(resizeBox(box(0, 0, 100, 50, 90), 's', 30, 0, false), box(0, 0, 100, 20, 90));
  });

  it('drags the side the handle sits on when the box is flipped', () => {
    // x2 < x1: the right-hand side on screen is x1.
    expectBox(resizeBox(box(300, 100, 100, 200), 'e', 10, 0, false), box(310, 100, 100, 200));
    expectBox(resizeBox(box(100, 200, 300, 100), 'n', 0, -10, false), box(100, 200, 300, 90));
    const grown = resizeBox(box(300, 100, 100, 200), 'se', 10, 0, true);
    expect(grown.x1).toBeGreaterThan(300);
    expect(grown.y2).toBeGreaterThan(200);
    expect((grown.x1 - grown.x2) / (grown.y2 - grown.y1)).toBeCloseTo(2, 9);
  });

  it('resizes freely when the start box has no size', () => {
    expectBox(resizeBox(box(5, 5, 5, 5), 'se', 10, 20, true), box(5, 5, 15, 25));
  });

  it('moves all four edges by the offset', () => {
    expectBox(moveBox(box(1, 2, 3, 4, 30), 10, -5), box(11, -3, 13, -1, 30));
  });
});

describe('rotation knob', () => {
  const centre = { x: 50, y: 50 };
  it.each([
    ['straight up', { x: 50, y: 0 }, 0, '0°'],
    ['right of the centre', { x: 90, y: 50 }, 90, '90°'],
    ['below', { x: 50, y: 80 }, 180, '180°'],
    ['left', { x: 10, y: 50 }, 270, '270°'],
    ['up and left', { x: 0, y: 0 }, -45, '315°'],
    ['rounded to whole degrees', { x: 51, y: 0 }, 1, '1°'],
  ])('%s', (_name, pointer, rotation, label) => {
    expect(knobRotation(centre, pointer)).toBe(rotation);
    expect(angleLabel(rotation)).toBe(label);
  });
});

describe('corner radius handles', () => {
  it.each([
    ['nw inward', 'radius-nw', 10, 10, 0, 10 + Math.round(20 / Math.SQRT2)],
    ['nw outward stops at 0', 'radius-nw', -40, -40, 0, 0],
    ['ne inward', 'radius-ne', -10, 10, 0, 10 + Math.round(20 / Math.SQRT2)],
    ['se along its edge only', 'radius-se', -10, 0, 0, 10 + Math.round(10 / Math.SQRT2)],
    ['sw beyond the maximum', 'radius-sw', 200, -200, 0, 50],
    // Rotated 180°: the screen offset (10, 10) is (−10, −10) in the box frame.
    ['rotated box', 'radius-nw', 10, 10, 180, 0],
  ] as const)('%s', (_name, handle, dx, dy, rotation, expected) => {
    expect(dragCornerRadius(handle, 10, dx, dy, rotation, 50)).toBe(expected);
  });
});

describe('rotated bounds', () => {
  it('of a square turned 45° reach out by half the diagonal', () => {
    const b = rotatedBounds(box(0, 0, 100, 100, 45));
    expect(b.minX).toBeCloseTo(50 - 50 * Math.SQRT2, 9);
    expect(b.maxY).toBeCloseTo(50 + 50 * Math.SQRT2, 9);
    expect(b.centerX).toBeCloseTo(50, 9);
  });
  it('of a flipped box are its plain min and max', () => {
    expect(rotatedBounds(box(30, 40, 10, 20))).toEqual({
      minX: 10,
      maxX: 30,
      minY: 20,
      maxY: 40,
      centerX: 20,
      centerY: 30,
    });
  });
});

describe('snapping a moved box', () => {
  const canvas = { width: 400, height: 300 };
  it.each([
    ['7 px from the canvas centre line snaps onto it', box(207, 20, 257, 60), 200, 'vertical'],
    ['11 px from every line does not snap', box(211, 60, 251, 80), null, null],
    ['the right edge snaps to the canvas edge', box(345, 100, 392, 120), 400 - 47, 'vertical'],
  ])('%s', (_name, moved, expectedX1, orientation) => {
    const result = snapMovedBox(moved, canvas, []);
    if (expectedX1 === null) {
      expect(result.box).toEqual(moved);
      expect(result.guides).toEqual([]);
      return;
    }
    expect(result.box.x1).toBe(expectedX1);
    expect(result.guides).toEqual([
      { orientation, position: expect.any(Number), source: 'canvas' },
    ]);
  });

  it('shows no guide when the box already sits on a line', () => {
    expect(snapMovedBox(box(0, 50, 40, 70), canvas, []).guides).toEqual([]);
  });

  it('aligns with an element on both axes and reports element guides', () => {
    const target = { minX: 100, maxX: 150, minY: 100, maxY: 130, centerX: 125, centerY: 115 };
    const result = snapMovedBox(box(97, 132, 117, 145), canvas, [target]);
    expect(result.box).toEqual(box(100, 130, 120, 143));
    expect(result.guides).toEqual([
      { orientation: 'vertical', position: 100, source: 'element' },
      { orientation: 'horizontal', position: 130, source: 'element' },
    ]);
  });

  it('widens the box by the stroke outset before aligning', () => {
    // A 10-px line width: the drawn edge is 5 px outside the box.
    const result = snapMovedBox(box(8, 100, 60, 140), canvas, [], 5);
    expect(result.box.x1).toBe(5);
  });

  it('prefers the earlier line on a tie', () => {
    // 5 px from the canvas left edge and 5 px from a target edge at x = 10 with the left edge.
    const target = { minX: 10, maxX: 10, minY: -500, maxY: -500, centerX: 10, centerY: -500 };
    const result = snapMovedBox(box(5, 100, 50, 140), canvas, [target]);
    expect(result.box.x1).toBe(0);
    expect(result.guides[0]?.source).toBe('canvas');
  });
});

describe('shape corners', () => {
  const shape = { x1: 0, y1: 0, x2: 200, y2: 100, rotation: 0, color: 'rgb(0,0,0)', lineWidth: 4 };
  it.each([
    ['radius 80 on 200 × 100 shows 50', { type: 'rect', cornerRadius: 80 }, 50],
    ['the older rounded form shows 18', { type: 'rect', rounded: true }, 18],
    ['no radius', { type: 'rect' }, 0],
    ['a negative radius', { type: 'rect', cornerRadius: -3 }, 0],
  ] as const)('%s', (_name, fields, expected) => {
    expect(shownCornerRadius({ ...shape, ...fields })).toBeCloseTo(expected, 9);
  });

  it('limits polygons to 0.45 of their shortest edge', () => {
    const triangle = shapeVertices('triangle', { x1: 0, y1: 0, x2: 20, y2: 100 });
    expect(triangle?.[0]).toEqual({ x: 10, y: 0 });
    expect(maxCornerRadius('triangle', { x1: 0, y1: 0, x2: 20, y2: 100 })).toBeCloseTo(9, 9);
    expect(maxCornerRadius('rect', { x1: 0, y1: 0, x2: 20, y2: 100 })).toBe(10);
  });

  it('builds a regular pentagon in the shorter side', () => {
    const pentagon = shapeVertices('pentagon', { x1: 0, y1: 0, x2: 300, y2: 100 }) ?? [];
    for (const p of pentagon) expect(Math.hypot(p.x - 150, p.y - 50)).toBeCloseTo(50, 9);
  });
});

describe('mirrored path anchors', () => {
  const anchor: PathAnchorPx = { x: 10, y: 20, inX: -3, inY: 1, outX: 3, outY: -1 };
  const centre = { x: 100, y: 50 };
  it('reflects positions and handles about the vertical axis', () => {
    expect(mirrorAnchors([anchor], 'x', centre)).toEqual([
      [{ x: 190, y: 20, inX: 3, inY: 1, outX: -3, outY: -1 }],
    ]);
  });
  it('reflects about the horizontal axis', () => {
    expect(mirrorAnchors([anchor], 'y', centre)[0]?.[0]).toEqual({
      x: 10,
      y: 80,
      inX: -3,
      inY: -1,
      outX: 3,
      outY: 1,
    });
  });
  it('turns three copies by quarter turns', () => {
    const copies = mirrorAnchors([anchor], 'circle', centre);
    expect(copies.map((c) => [c[0]?.x, c[0]?.y])).toEqual([
      [130, -40],
      [190, 80],
      [70, 140],
    ]);
    expect(copies[0]?.[0]?.outX).toBe(1);
    expect(copies[0]?.[0]?.outY).toBe(3);
  });
  it('makes none without a mirror mode', () => {
    expect(mirrorAnchors([anchor], null, centre)).toEqual([]);
  });
});

describe('resizing a text by its corners', () => {
  // A stand-in for the engine's measure: 0.5 × size per character, ascent 0.8, descent 0.2.
  const measure = (r: TextRecord): TransformBoxValue => ({
    x1: r.x,
    x2: r.x + 0.5 * r.fontSize * r.content.length,
    y1: r.y - 0.8 * r.fontSize,
    y2: r.y + 0.2 * r.fontSize,
    rotation: 0,
  });
  const record: TextRecord = {
    content: 'abcd',
    x: 100,
    y: 200,
    fontSize: 32,
    color: 'rgb(0,0,0)',
    bold: false,
    italic: false,
  };
  const start = measure(record); // 100..164 × 174.4..206.4

  it.each([
    ['half the height from se', 'se', 16.0, 16],
    ['never below 8', 'se', 2.0, 8],
    ['a flat box counts as 1 pixel', 'se', 0, 8],
  ] as const)('%s', (_name, handle, height, size) => {
    const box = { ...start, y2: start.y1 + height };
    expect(resizeTextFromCorner(record, 32, start, box, handle, measure).fontSize).toBe(size);
  });

  it.each([
    ['se keeps the top-left', 'se', (b: TransformBoxValue) => [b.x1, b.y1]],
    ['nw keeps the bottom-right', 'nw', (b: TransformBoxValue) => [b.x2, b.y2]],
    ['sw keeps the top-right', 'sw', (b: TransformBoxValue) => [b.x2, b.y1]],
    ['ne keeps the bottom-left', 'ne', (b: TransformBoxValue) => [b.x1, b.y2]],
  ] as const)('%s', (_name, handle, corner) => {
    const box = { ...start, y1: start.y1 + 16 };
    const next = resizeTextFromCorner(record, 32, start, box, handle, measure);
    const after = measure({ ...record, ...next });
    expect(corner(after).map((v) => Number(v.toFixed(6)))).toEqual(corner(start));
  });
});
