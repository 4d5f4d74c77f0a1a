// Selections, shapes and text layers through the page's engine object: records as plain objects,
// lasso polygons as flat Float64Array pairs, refusals of malformed input as Error.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { core, root } from './support/loadCore.mjs';

function makeEngine(width, height, extraPorts = {}) {
  return new core.SketchEngine(width, height, {
    canvas: null,
    randomSeed: 11,
    scheduler: { requestSoon() {}, requestFrame() {}, cancelFrame() {} },
    imageDecoder: { decode() {} },
    ...extraPorts,
  });
}

// A transparent layer on top, flooded red: the drawable layer selections lift from.
function engineWithRedLayer(width, height) {
  const engine = makeEngine(width, height);
  engine.addLayer();
  engine.colorRgb = [255, 0, 0];
  engine.performFill(engine.activeLayerId, 0, 0, false);
  return engine;
}

// Alpha of a pixel of a layer.
const alphaAt = (engine, layerId, x, y) => engine.layerPixels(layerId)[(y * engine.width + x) * 4 + 3];

test('a lifted marquee floats until committed, moves its pixels and records one step per commit', () => {
  const engine = engineWithRedLayer(16, 12);
  const layerId = engine.activeLayerId;
  const depth = engine.historyDepth;
  const selectionEvents = [];
  engine.onSelectionChanged = () => selectionEvents.push(engine.marquee !== null);

  const marquee = engine.createMarquee({ x1: 6.5, y1: 5.2, x2: 1.7, y2: 1 }, null);
  // Left and top are floored; the size is the box's extent from there, rounded up.
  assert.deepEqual(marquee, { x1: 1, y1: 1, x2: 6, y2: 6, rotation: 0, layerId });
  assert.deepEqual(engine.marquee, marquee);
  assert.equal(alphaAt(engine, layerId, 3, 3), 255, 'the layer looks unchanged after the lift');
  assert.equal(engine.historyDepth, depth, 'a lift records nothing');
  assert.ok(selectionEvents.includes(true));

  engine.updateMarquee({ x1: 9, x2: 15 });
  assert.deepEqual([engine.marquee.x1, engine.marquee.y1, engine.marquee.x2, engine.marquee.y2], [9, 1, 15, 6]);
  assert.equal(alphaAt(engine, layerId, 3, 3), 0, 'the lifted region is empty on a layer');
  assert.equal(alphaAt(engine, layerId, 12, 3), 255);
  engine.updateMarquee({ x1: 'left', rotation: null });
  assert.equal(engine.marquee.x1, 9, 'fields that are not numbers keep their value');

  engine.commitMarqueeTransform();
  assert.equal(engine.historyDepth, depth + 1);
  engine.commitMarqueeTransform();
  assert.equal(engine.historyDepth, depth + 1, 'an unchanged marquee records nothing');
  engine.commitMarquee();
  assert.equal(engine.marquee, null);
  assert.equal(alphaAt(engine, layerId, 12, 3), 255, 'committed pixels stay where they are');
  engine.undo();
  assert.equal(alphaAt(engine, layerId, 3, 3), 255);
  engine.delete();
});

test('nothing is lifted off the document, from a shape layer or with no region', () => {
  const engine = engineWithRedLayer(10, 10);
  assert.equal(engine.createMarquee({ x1: 20, y1: 20, x2: 30, y2: 30 }, null), null);
  assert.equal(engine.createMarquee({ x1: 2, y1: 2, x2: 2, y2: 8 }, null), null);
  assert.equal(engine.createMarquee({ x1: 'a', y1: 0, x2: 4, y2: 4 }, null), null);
  engine.createShapeLayer({ type: 'rect', x1: 1, y1: 1, x2: 5, y2: 5, rotation: 0, color: 'rgb(0,0,0)', lineWidth: 2 });
  assert.equal(engine.createMarquee({ x1: 0, y1: 0, x2: 5, y2: 5 }, null), null);
  assert.equal(engine.marquee, null);
  engine.delete();
});

test('malformed selection input is refused with a message naming the operation', () => {
  const engine = engineWithRedLayer(10, 10);
  const box = { x1: 0, y1: 0, x2: 8, y2: 8 };
  const cases = [
    [() => engine.createMarquee(null, null), /createMarquee: the box must be an object/],
    [() => engine.createMarquee(box, { 0: 1 }), /createMarquee: lasso points must be a list of x, y numbers/],
    [() => engine.createMarquee(box, new Float64Array([1, 2, 3])), /createMarquee: lasso points must come in x, y pairs/],
    [() => engine.createMarquee(box, [1, 2, NaN, 4, 5, 6]), /createMarquee: lasso points must be finite numbers/],
    [() => engine.pointInSelection(1, 1, { x1: 0, y1: 0, x2: 4, y2: 4, lassoPoints: 'abc' }), /pointInSelection: lasso points/],
    [() => engine.createShapeLayer('rect'), /createShapeLayer: a shape must be an object/],
    [() => engine.createShapeLayers({ 0: {} }), /createShapeLayers: the shapes must be a list/],
    [() => engine.createShapeLayers([{ type: 'rect' }, 5]), /createShapeLayers: a shape must be an object/],
    [() => engine.updateShape('layer-1', 'x', true), /updateShape: the change must be an object/],
    [() => engine.updateText('layer-1', null, true), /updateText: the change must be an object/],
    [() => engine.selectShape(42), /A layer id must be a string or null/],
    [() => engine.resizeTextLayerFromCorner('layer-1', 32, null, 10, 'se'), /resizeTextLayerFromCorner: the start bounds/],
  ];
  for (const [call, message] of cases) assert.throws(call, message);
  assert.equal(engine.marquee, null);
  assert.equal(engine.layers.length, 2, 'no refused call made a layer');
  engine.delete();
});

test('a lasso marquee keeps its polygon as box fractions, flips and becomes a drawing selection', () => {
  const engine = engineWithRedLayer(20, 20);
  const layerId = engine.activeLayerId;
  // A right triangle with its right angle at the top left of a 10 × 10 region.
  const triangle = new Float64Array([0, 0, 10, 0, 0, 10]);
  const marquee = engine.createMarquee({ x1: 0, y1: 0, x2: 10, y2: 10 }, triangle);
  assert.ok(marquee.lassoPoints instanceof Float64Array);
  assert.deepEqual([...marquee.lassoPoints], [0, 0, 1, 0, 0, 1]);
  engine.updateMarquee({ x1: 10, x2: 20 });
  assert.equal(alphaAt(engine, layerId, 1, 2), 0, 'inside the polygon the pixels were lifted');
  assert.equal(alphaAt(engine, layerId, 8, 7), 255, 'outside the polygon the layer kept its pixels');

  const depth = engine.historyDepth;
  engine.mirrorSelection('horizontal');
  assert.deepEqual([...engine.marquee.lassoPoints], [1, 0, 0, 0, 1, 1]);
  assert.equal(engine.historyDepth, depth + 1, 'a flip records at once');
  engine.mirrorMarquee('diagonal');
  assert.equal(engine.historyDepth, depth + 1, 'an unknown axis does nothing');
  engine.commitMarquee();

  // The region now has a triangular hole at its top left; flipped left-right it is at the top
  // right, then flipped top-bottom at the bottom right.
  engine.createMarquee({ x1: 0, y1: 0, x2: 10, y2: 10 }, null);
  engine.mirrorMarquee('horizontal');
  assert.deepEqual([alphaAt(engine, layerId, 1, 2), alphaAt(engine, layerId, 8, 2)], [255, 0]);
  engine.mirrorMarquee('vertical');
  assert.deepEqual([alphaAt(engine, layerId, 1, 2), alphaAt(engine, layerId, 8, 7)], [255, 0]);
  engine.commitMarquee();

  engine.createMarquee({ x1: 0, y1: 0, x2: 10, y2: 10 }, triangle);
  engine.activateDrawingSelection();
  assert.equal(engine.marquee, null);
  const selection = engine.drawingSelection;
  assert.deepEqual({ ...selection, lassoPoints: [...selection.lassoPoints] }, {
    x1: 0, y1: 0, x2: 10, y2: 10, rotation: 0, lassoPoints: [0, 0, 1, 0, 0, 1],
  });
  const inside = [
    [1, 2, true],
    [7.5, 1, true],
    [8, 7, false],
    [15, 5, false],
  ];
  for (const [x, y, expected] of inside) assert.equal(engine.pointInSelection(x, y), expected, `${x},${y}`);
  engine.clearDrawingSelection();
  assert.equal(engine.drawingSelection, null);
  assert.equal(engine.pointInSelection(1, 2), false, 'no selection holds no point');
  engine.delete();
});

test('the point test takes any selection: rotation about the centre and even-odd polygons', () => {
  const engine = makeEngine(40, 40);
  // A 20 × 4 bar turned by 90° about (10, 10) stands upright: x 8..12, y 0..20.
  const bar = { x1: 0, y1: 8, x2: 20, y2: 12, rotation: 90 };
  // A five-point star drawn in one stroke: the centre is outside by the even-odd rule.
  const star = {
    x1: 0, y1: 0, x2: 10, y2: 10, rotation: 0,
    lassoPoints: new Float64Array([0.5, 0, 0.8, 1, 0, 0.35, 1, 0.35, 0.2, 1]),
  };
  const cases = [
    [bar, 10, 1, true],
    [bar, 1, 10, false],
    [star, 5, 5.5, false],
    [star, 5, 1, true],
    [star, 11, 5, false],
  ];
  for (const [selection, x, y, expected] of cases) {
    assert.equal(engine.pointInSelection(x, y, selection), expected, `${x},${y}`);
  }
  engine.delete();
});

const RECT = { type: 'rect', x1: 10, y1: 10, x2: 30, y2: 20, rotation: 0, color: 'rgb(0,0,255)', lineWidth: 4 };

test('shape layers are created, found, changed, flipped and deselected through the binding', () => {
  const engine = makeEngine(64, 48);
  const events = [];
  engine.collabUserId = 'me';
  engine.collabBroadcast = (event, payload) => events.push([event, payload]);

  const id = engine.createShapeLayer(RECT);
  assert.match(id, /^layer-/);
  assert.equal(engine.selectedShapeLayerId, id);
  const layer = engine.layers.at(-1);
  assert.deepEqual([layer.id, layer.name, layer.isShape, layer.shape.type], [id, 'Rectangle', true, 'rect']);
  assert.ok(events.some(([event, payload]) => event === 'shape:upsert' && payload.shape.x2 === 30));
  assert.deepEqual(engine.shapeBounds(id), { x1: 10, y1: 10, x2: 30, y2: 20, rotation: 0 });
  assert.equal(engine.shapeBounds('layer-1'), null);
  assert.equal(engine.createShapeLayer({ ...RECT, type: 'hexagon' }), null);

  const table = [
    [20, 15, id],
    [3, 15, id],
    [40, 40, null],
  ];
  for (const [x, y, expected] of table) assert.equal(engine.hitShape(x, y), expected, `${x},${y}`);

  const depth = engine.historyDepth;
  engine.updateShape(id, { x2: 50, filled: true }, true);
  assert.equal(engine.historyDepth, depth + 1);
  assert.deepEqual([engine.layers.at(-1).shape.x2, engine.layers.at(-1).shape.filled], [50, true]);
  engine.mirrorSelection('horizontal');
  assert.deepEqual([engine.layers.at(-1).shape.x1, engine.layers.at(-1).shape.x2], [50, 10]);
  assert.equal(engine.historyDepth, depth + 2);

  engine.updateShape(id, { y2: 40 }, false);
  assert.equal(engine.historyDepth, depth + 2, 'an unrecorded change waits for the selection commit');
  engine.commitShapeSelection();
  assert.equal(engine.historyDepth, depth + 3);
  assert.equal(engine.selectedShapeLayerId, null);
  assert.equal(engine.activeLayerId, 'layer-1');

  const ids = engine.createShapeLayers([RECT, { ...RECT, type: 'ellipse' }]);
  assert.equal(ids.length, 2);
  assert.equal(engine.historyDepth, depth + 4, 'several shapes are one step');
  assert.deepEqual(engine.createShapeLayers([]), []);
  engine.selectShape(null);
  assert.equal(engine.selectedShapeLayerId, null);
  engine.selectShape(ids[0]);
  assert.equal(engine.selectedShapeLayerId, ids[0]);
  engine.delete();
});

// A page text port with a fixed advance of 10 pixels per character that draws one opaque pixel
// per line, and counts the lines drawn in each font.
function countingTextPort() {
  const drawn = new Map();
  return {
    drawn,
    measureLine: (font, text) => ({
      width: text.length * 10,
      actualBoundingBoxLeft: 0,
      actualBoundingBoxRight: text.length * 10,
      actualBoundingBoxAscent: 20,
      actualBoundingBoxDescent: 5,
      fontBoundingBoxAscent: 24,
    }),
    drawLine: (line) => {
      drawn.set(line.font, (drawn.get(line.font) ?? 0) + 1);
      return { left: Math.floor(line.x), top: Math.floor(line.y) - 1, width: 1, height: 1, rgba: new Uint8ClampedArray([0, 0, 0, 255]) };
    },
  };
}

test('text layers are created, edited, measured, resized and committed through the binding', () => {
  const port = countingTextPort();
  const engine = makeEngine(200, 120, { textRasterizer: port });
  engine.colorRgb = [10, 20, 30];
  const id = engine.createTextLayer(20.4, 50.6, true, false);
  assert.equal(engine.selectedTextLayerId, id);
  assert.deepEqual(engine.layers.at(-1).text, {
    content: '', x: 20, y: 51, fontSize: 32, color: 'rgb(10,20,30)', bold: true, italic: false,
  });
  const depth = engine.historyDepth;
  engine.commitTextEdit(id, '  Hello there  ');
  assert.equal(engine.historyDepth, depth + 1, 'creation and first edit are one step');
  assert.deepEqual([engine.layers.at(-1).name, engine.layers.at(-1).text.content], ['Hello there', 'Hello there']);
  assert.equal(engine.selectedTextLayerId, null);

  engine.selectText(id);
  // 11 characters at 10 pixels; pad 1 above the 20-pixel ascent and below the 5-pixel descent.
  assert.deepEqual(engine.textBounds(id), { x1: 20, y1: 30, x2: 130, y2: 57, rotation: 0 });
  const start = engine.measureTextLayer(id);
  assert.deepEqual(start, { x1: 20, y1: 30, x2: 130, y2: 57, baselineFromTop: 21, baselineToBottom: 6 });
  assert.equal(engine.measureTextLayer('layer-1'), null);
  assert.equal(engine.textBounds('layer-404'), null);

  engine.resizeTextLayerFromCorner(id, 32, start, 13.5, 'se');
  assert.equal(engine.layers.at(-1).text.fontSize, 16);
  engine.resizeTextLayerFromCorner(id, 32, start, 1, 'se');
  assert.equal(engine.layers.at(-1).text.fontSize, 8, 'the font size never goes below 8');
  engine.commitTextSelection();
  assert.equal(engine.historyDepth, depth + 2, 'a corner drag is one step when committed');

  engine.selectText(id);
  engine.updateText(id, { italic: true, color: 'rgb(200,0,0)' }, true);
  assert.equal(engine.historyDepth, depth + 3);
  engine.cancelTextEdit(id, 'Hello there');
  assert.equal(engine.selectedTextLayerId, id, 'a cancelled edit stays selected');
  assert.equal(engine.historyDepth, depth + 3);
  engine.selectText(null);
  assert.equal(engine.selectedTextLayerId, null);
  engine.delete();
});

test('text layers with a user font are redrawn when fonts arrive, the others are not', () => {
  const port = countingTextPort();
  const engine = makeEngine(100, 60, { textRasterizer: port });
  const plain = engine.createTextLayer(5, 30, false, false);
  engine.commitTextEdit(plain, 'plain');
  const fancy = engine.createTextLayer(5, 50, false, false);
  engine.updateText(fancy, { userFontId: 'ab-12' }, true);
  engine.commitTextEdit(fancy, 'fancy');
  const userFont = 'normal normal 32px "quillmoth-font-ab12", sans-serif';
  const before = new Map(port.drawn);
  engine.rerasterizeCustomFontText();
  assert.equal(port.drawn.get(userFont), before.get(userFont) + 1);
  assert.equal(port.drawn.get('normal normal 32px sans-serif'), before.get('normal normal 32px sans-serif'));
  engine.delete();
});

test('clearing the selection state forgets the marquee without recording and the drawing selection', () => {
  const engine = engineWithRedLayer(12, 12);
  const depth = engine.historyDepth;
  engine.createMarquee({ x1: 0, y1: 0, x2: 6, y2: 6 }, null);
  engine.activateDrawingSelection();
  engine.createMarquee({ x1: 6, y1: 6, x2: 12, y2: 12 }, null);
  engine.updateMarquee({ x1: 0, y1: 0, x2: 6, y2: 6 });
  engine.clearSelectionState();
  assert.deepEqual([engine.marquee, engine.drawingSelection], [null, null]);
  assert.equal(engine.historyDepth, depth);
  engine.createMarquee({ x1: 0, y1: 0, x2: 4, y2: 4 }, null);
  engine.deleteMarquee();
  assert.equal(engine.marquee, null);
  assert.equal(alphaAt(engine, engine.activeLayerId, 1, 1), 0);
  assert.equal(engine.historyDepth, depth + 1, 'a delete records one step');
  engine.delete();
});

test('the tool state is read back as the page shows it, and every change of it is told', () => {
  const engine = makeEngine(40, 30);
  engine.addLayer();
  const told = [];
  engine.onToolStateChanged = () => told.push(engine.tool);
  const changes = [
    () => { engine.tool = 'shape'; },
    () => { engine.shapeCornerRadius = 7; },
    () => { engine.shapeType = 'rect'; },
    () => engine.setMirror('x', 20, 15),
    () => engine.setLiquifySettings({ size: 40, mode: 'pinch' }),
  ];
  for (const change of changes) change();
  assert.equal(told.length, changes.length);
  assert.deepEqual(engine.mirror, { mode: 'x', x: 20, y: 15 });
  assert.deepEqual(engine.liquifySettings, { mode: 'pinch', size: 40, pressure: 50, distortion: 0, momentum: 0 });

  // A shape made with the radius set last hands over to select, and says so.
  told.length = 0;
  engine.pointerDown({ x: 2, y: 2 });
  engine.pointerMove({ x: 30, y: 20 }, null);
  engine.pointerUp({ x: 30, y: 20, buttons: 0 });
  assert.equal(engine.activeLayer.shape.cornerRadius, 7);
  assert.deepEqual(told, ['select']);
  engine.delete();
});
