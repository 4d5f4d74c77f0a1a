import { describe, expect, it } from 'vitest';
import { canvasCursor, type CursorInput } from './cursor';
import { displayCanvasSize } from './displayView';
import { gridCells, gridLinePositions } from './grid';
import {
  anchoredScroll,
  areaFitZoom,
  fitZoom,
  requestedZoom,
  sliderFromZoom,
  wheelZoom,
  zoomFromSlider,
  type ZoomRequest,
} from './zoom';

describe('fit', () => {
  it.each([
    // Beside the fixed chrome allowances of a window: the estimate before the area is laid out.
    { fit: fitZoom, canvas: [4000, 3000], room: [1440, 900], zoom: 0.268 },
    { fit: fitZoom, canvas: [800, 600], room: [1440, 900], zoom: 1 },
    { fit: fitZoom, canvas: [1176, 100], room: [1440, 900], zoom: 1 },
    { fit: fitZoom, canvas: [3000, 100], room: [1440, 900], zoom: 0.392 },
    { fit: fitZoom, canvas: [8192, 8192], room: [1440, 900], zoom: 0.0981 },
    // A window smaller than the chrome still gives a usable scale.
    { fit: fitZoom, canvas: [1000, 1000], room: [200, 80], zoom: 0.05 },
    // In the canvas area a 1440 × 900 window leaves: the height decides.
    { fit: areaFitZoom, canvas: [1000, 1000], room: [1088, 716], zoom: 0.716 },
    { fit: areaFitZoom, canvas: [800, 600], room: [1088, 716], zoom: 1 },
    // Rounded down, so the paper never outgrows the area by a fraction of a pixel.
    { fit: areaFitZoom, canvas: [3000, 1000], room: [1000, 900], zoom: 0.3333 },
    { fit: areaFitZoom, canvas: [1000, 1000], room: [0, 0], zoom: 0.05 },
  ])('$fit.name: $canvas in $room gives $zoom', ({ fit, canvas, room, zoom }) => {
    const [cw = 0, ch = 0] = canvas;
    const [rw = 0, rh = 0] = room;
    expect(fit(cw, ch, rw, rh)).toBe(zoom);
  });
});

describe('wheel steps', () => {
  it.each([
    { scale: 1, deltaY: -100, next: 1.1 },
    { scale: 1, deltaY: 100, next: 0.9091 },
    { scale: 4, deltaY: -100, next: 4 },
    { scale: 3.9, deltaY: -1, next: 4 },
    { scale: 0.05, deltaY: 100, next: 0.05 },
    { scale: 0.052, deltaY: 100, next: 0.05 },
    { scale: 0.5, deltaY: 0, next: 0.5 },
  ])('$scale with delta $deltaY gives $next', ({ scale, deltaY, next }) => {
    expect(wheelZoom(scale, deltaY)).toBe(next);
  });

  it('maps the header slider onto 0.05..4 and back', () => {
    expect([0, 50, 100].map(zoomFromSlider)).toEqual([0.05, 2.025, 4]);
    expect([0.05, 1, 4].map(sliderFromZoom)).toEqual([0, 24, 100]);
  });
});

describe('zoom requests', () => {
  const requests: ZoomRequest[] = [
    { kind: 'fit', scale: 0.268 },
    { kind: 'wheel', deltaY: -100 },
    { kind: 'set', scale: 0.25 },
    { kind: 'set', scale: 2.025 },
  ];
  it('a locked zoom ignores window fits, wheel steps, the slider and the presets', () => {
    expect(requests.map((request) => requestedZoom(1.5, true, request))).toEqual([
      1.5, 1.5, 1.5, 1.5,
    ]);
  });
  it('an unlocked zoom follows them, clamped', () => {
    expect(requests.map((request) => requestedZoom(1.5, false, request))).toEqual([
      0.268, 1.65, 0.25, 2.025,
    ]);
    expect(requestedZoom(1, false, { kind: 'set', scale: 9 })).toBe(4);
    expect(requestedZoom(1, false, { kind: 'set', scale: Number.NaN })).toBe(1);
  });
});

describe('zoom anchoring', () => {
  const area = 1000;
  const canvas = 2000;
  // Where the canvas point under the anchor lands after the change, in area coordinates.
  const landing = (anchor: number, canvasStart: number, oldScale: number, newScale: number) => {
    const scroll = anchoredScroll(
      { anchor, canvasStart, canvasSize: canvas, areaSize: area },
      oldScale,
      newScale,
    );
    const offset = canvas * newScale < area ? (area - canvas * newScale) / 2 : 0;
    const point = (anchor - canvasStart) / oldScale;
    return point * newScale + offset - scroll;
  };

  it.each([
    { anchor: 300, canvasStart: -500, oldScale: 1, newScale: 1.1 },
    { anchor: 700, canvasStart: -200, oldScale: 1, newScale: 2 },
    { anchor: 500, canvasStart: 0, oldScale: 0.8, newScale: 1.5 },
  ])('keeps the point under $anchor when zooming to $newScale', (c) => {
    expect(landing(c.anchor, c.canvasStart, c.oldScale, c.newScale)).toBeCloseTo(c.anchor, 6);
  });

  it('centres a canvas smaller than the area and never scrolls below 0 or past the end', () => {
    expect(
      anchoredScroll({ anchor: 10, canvasStart: 0, canvasSize: canvas, areaSize: area }, 1, 0.25),
    ).toBe(0);
    expect(
      anchoredScroll({ anchor: 990, canvasStart: -1000, canvasSize: canvas, areaSize: area }, 1, 1),
    ).toBe(1000);
    expect(
      anchoredScroll(
        { anchor: 999, canvasStart: 250, canvasSize: canvas, areaSize: area },
        0.25,
        4,
      ),
    ).toBe(7000);
  });
});

describe('grid', () => {
  it.each([
    { size: [1000, 710], grid: 20, cols: 50, rows: 36, cell: [20, 19.72] },
    { size: [5, 5], grid: 20, cols: 1, rows: 1, cell: [5, 5] },
    { size: [1000, 1000], grid: 80, cols: 13, rows: 13, cell: [76.92, 76.92] },
  ])('$grid px on $size', ({ size, grid, cols, rows, cell }) => {
    const [w = 0, h = 0] = size;
    const cells = gridCells(w, h, grid);
    expect([cells.cols, cells.rows]).toEqual([cols, rows]);
    expect(cells.cellWidth).toBeCloseTo(cell[0] ?? 0, 2);
    expect(cells.cellHeight).toBeCloseTo(cell[1] ?? 0, 2);
  });

  it('puts lines on pixel centres inside the canvas, each once', () => {
    expect(gridLinePositions(4, 25, 1, 100)).toEqual([0.5, 25.5, 50.5, 75.5, 99.5]);
    // At a small zoom neighbouring lines fall on the same pixel and are drawn once.
    expect(gridLinePositions(4, 1, 0.5, 2)).toEqual([0.5, 1.5]);
    expect(gridLinePositions(1, 5, 1, 5)).toEqual([0.5, 4.5]);
  });
});

describe('canvas cursor', () => {
  const base: CursorInput = {
    tool: 'pen',
    brushSize: 6,
    zoom: 1,
    liquifyOn: false,
    liquifySize: 80,
    pathMode: false,
    selectionMode: 'rect',
  };
  it.each([
    { change: {}, kind: 'image', diameter: 6 },
    { change: { brushSize: 1, zoom: 0.5 }, kind: 'image', diameter: 4 },
    { change: { brushSize: 120 }, kind: 'image', diameter: 120 },
    { change: { brushSize: 121 }, kind: 'outline', diameter: 121 },
    { change: { tool: 'eraser', brushSize: 31, zoom: 4 }, kind: 'outline', diameter: 124 },
    { change: { tool: 'select', liquifyOn: true, zoom: 0.5 }, kind: 'image', diameter: 40 },
  ] as const)('$change gives a $kind of $diameter', ({ change, kind, diameter }) => {
    const cursor = canvasCursor({ ...base, ...change });
    expect(cursor.kind).toBe(kind);
    expect(cursor.kind === 'plain' ? 0 : cursor.diameter).toBe(diameter);
  });

  it.each([
    { change: { tool: 'select' }, css: 'default' },
    { change: { tool: 'select', selectionMode: 'lasso' }, css: 'crosshair' },
    { change: { tool: 'text' }, css: 'text' },
    { change: { tool: 'brush', pathMode: true }, css: 'crosshair' },
  ] as const)('$change shows $css', ({ change, css }) => {
    expect(canvasCursor({ ...base, ...change })).toEqual({ kind: 'plain', css });
  });
});

describe('display canvas size', () => {
  it.each([
    // Smaller than the area: the shown document, its last partial pixel included.
    { doc: [1000, 1000], zoom: 0.716, area: [1088, 716], size: [716, 716] },
    { doc: [3840, 2160], zoom: 0.2833, area: [1088, 716], size: [1088, 612] },
    // Larger: the area, whatever the document's size.
    { doc: [8192, 8192], zoom: 4, area: [1088, 716], size: [1088, 716] },
    { doc: [600, 400], zoom: 4, area: [900.5, 300], size: [900, 300] },
    // Before the area is laid out there is still a pixel to make a context on.
    { doc: [600, 400], zoom: 1, area: [0, 0], size: [1, 1] },
  ])('$doc at $zoom in $area is $size', ({ doc, zoom, area, size }) => {
    const [width = 0, height = 0] = area;
    const shown = displayCanvasSize(doc[0] ?? 0, doc[1] ?? 0, zoom, { width, height });
    expect([shown.width, shown.height]).toEqual(size);
  });
});
