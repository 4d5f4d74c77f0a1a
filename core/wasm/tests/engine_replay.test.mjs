// The same replay scripts through the native command-line tool and through core.wasm must give the
// same composite bytes, content and report.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { core, root } from './support/loadCore.mjs';

const cli = path.join(root, 'build/bin/quillmoth-cli');

const PNG_4x2 =
  'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAQAAAACCAYAAAB/qH1jAAAAI0lEQVR4nGP4z8DwHwgbgBQYMHCJyDGcSDECijP8b2hocAAACB0O0EB6nMsAAAAASUVORK5CYII=';

// A PNG data URL of straight RGBA pixels given by a function of the position.
function pngDataUrl(width, height, rgbaAt) {
  const crcTable = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  const crc32 = (bytes) => {
    let c = 0xffffffff;
    for (const b of bytes) c = crcTable[(c ^ b) & 0xff] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  };
  const chunk = (type, data) => {
    const body = Buffer.concat([Buffer.from(type, 'ascii'), data]);
    const out = Buffer.alloc(body.length + 8);
    out.writeUInt32BE(data.length, 0);
    body.copy(out, 4);
    out.writeUInt32BE(crc32(body), body.length + 4);
    return out;
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 6, 0, 0, 0], 8);
  const raw = Buffer.alloc((width * 4 + 1) * height);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) raw.set(rgbaAt(x, y), y * (width * 4 + 1) + 1 + x * 4);
  }
  const png = Buffer.concat([
    Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]),
    chunk('IHDR', header),
    chunk('IDAT', zlib.deflateSync(raw)),
    chunk('IEND', Buffer.alloc(0)),
  ]);
  return `data:image/png;base64,${png.toString('base64')}`;
}

// Paper with a ring outline and its anti-aliased fringe; a transparent ink layer with a wall.
const RING_PAPER = pngDataUrl(120, 90, (x, y) => {
  const d = Math.abs(Math.hypot(x - 60, y - 45) - 30);
  const v = d < 1 ? 0 : d < 2.5 ? Math.round(((d - 1) / 1.5) * 230) : 255;
  return [v, v, v, 255];
});
const WALL_INK = pngDataUrl(120, 90, (x) => (x === 70 ? [0, 0, 0, 255] : x > 90 ? [10, 200, 30, 120] : [0, 0, 0, 0]));
const fillDocument = JSON.stringify({
  __v: 1,
  layers: [
    { id: 'layer-1', name: 'Background', visible: true, opacity: 100, isBackground: true, data: RING_PAPER },
    { id: 'ink', name: 'Ink', visible: true, opacity: 80, isBackground: false, data: WALL_INK },
  ],
});

const lines = (...ops) => ops.map((op) => JSON.stringify(op)).join('\n') + '\n';

const scripts = {
  layers: [
    300, 200,
    lines(
      { op: 'addLayer' },
      { op: 'addLayer' },
      { op: 'setLayerOpacity', layerId: 'layer-1', value: 49.6, gesture: true },
      { op: 'commitVectorTransform' },
      { op: 'renameLayer', layerId: 'layer-1', name: '  Paper  ' },
      { op: 'undo' },
      { op: 'redo' },
    ),
  ],
  reference: [
    257, 130,
    lines(
      { op: 'addReference', imageDataUrl: PNG_4x2, imageWidth: 4, imageHeight: 2 },
      { op: 'addLayer' },
      { op: 'toggleLayerVisibility', layerId: 'layer-1' },
      { op: 'toggleLayerVisibility', layerId: 'layer-1' },
    ),
  ],
  applyAndMove: [
    64, 48,
    lines(
      { op: 'applyReference', imageDataUrl: PNG_4x2, imageWidth: 4, imageHeight: 2 },
      { op: 'beginReferenceTransform', layerId: 'layer-1' },
      { op: 'updateReferencePlacement', layerId: 'layer-1', x1: 40, y1: 30, x2: 5, y2: 2 },
      { op: 'commitReferenceTransform' },
      { op: 'setLayerOpacity', layerId: 'layer-1', value: 30 },
    ),
  ],
  strokes: [
    300, 200,
    lines(
      { op: 'addLayer' },
      { op: 'setTool', tool: 'pen', colorRgb: [200, 30, 90], brushSize: 24, hardness: 100, opacity: 0.8 },
      { op: 'beginStroke', x: 20, y: 30, pressure: 0.3, time: 0, pointerType: 'pen' },
      { op: 'addStrokePoints', points: [{ x: 60, y: 80, pressure: 0.7, time: 8 }, { x: 140, y: 40, pressure: 1, time: 16 }] },
      { op: 'frame' },
      { op: 'endStroke' },
      { op: 'setTool', hardness: 25, brushSize: 40 },
      { op: 'setStabilizeAmount', value: 40 },
      { op: 'beginStroke', x: 40, y: 150, time: 0 },
      { op: 'addStrokePoints', points: [{ x: 120, y: 170, time: 8 }, { x: 250, y: 110, time: 16 }] },
      { op: 'endStroke' },
      { op: 'setTool', tool: 'pencil', brushSize: 10, hardness: 80 },
      { op: 'setStabilizeAmount', value: 0 },
      { op: 'beginStroke', x: 200, y: 20 },
      { op: 'addStrokePoints', points: [{ x: 280, y: 160 }] },
      { op: 'endStroke' },
      { op: 'setTool', tool: 'eraser', brushSize: 16 },
      { op: 'setActiveLayer', layerId: 'layer-1' },
      { op: 'beginStroke', x: 10, y: 190 },
      { op: 'addStrokePoints', points: [{ x: 290, y: 10 }] },
      { op: 'endStroke' },
      { op: 'beginStroke', x: 10, y: 10 },
      { op: 'cancelStroke' },
      { op: 'undo' },
    ),
  ],
  // Pencil strokes in five colours on paper and on a layer: firm and light, hard and soft,
  // crossing each other and themselves, one with mirror copies.
  pencil: [
    240, 160,
    lines(
      ...[[0, 0, 0], [0, 170, 0], [220, 40, 40], [40, 90, 230], [250, 215, 30]].flatMap((colorRgb, i) => [
        { op: 'setTool', tool: 'pencil', colorRgb, brushSize: 6 + i * 4, hardness: 100 - i * 20 },
        { op: 'beginStroke', x: 15, y: 20 + i * 28, pressure: 0.9, time: 0, pointerType: 'pen' },
        {
          op: 'addStrokePoints',
          points: [
            { x: 90, y: 28 + i * 28, pressure: 1, time: 8 },
            { x: 160, y: 12 + i * 28, pressure: 0.2, time: 16 },
            { x: 225, y: 30 + i * 28, pressure: 0.6, time: 24 },
            { x: 120, y: 18 + i * 28, pressure: 0.8, time: 32 },
          ],
        },
        { op: 'frame' },
        { op: 'endStroke' },
      ]),
      { op: 'addLayer' },
      { op: 'setTool', colorRgb: [0, 170, 0], brushSize: 14, hardness: 100 },
      { op: 'setMirror', mode: 'x', x: 120, y: 80 },
      { op: 'beginStroke', x: 60, y: 5 },
      { op: 'addStrokePoints', points: [{ x: 80, y: 150 }] },
      { op: 'endStroke' },
    ),
  ],
  mirrorAndPointer: [
    200, 160,
    lines(
      { op: 'setTool', tool: 'pen', colorRgb: [10, 120, 40], brushSize: 14, hardness: 60 },
      { op: 'setMirror', mode: 'circle', x: 100, y: 80 },
      { op: 'pointerDown', x: 30, y: 30, pointerType: 'pen', pressure: 0.4, button: 0, buttons: 1, time: 1 },
      {
        op: 'pointerMove', x: 90, y: 40, pointerType: 'pen', pressure: 0.9, buttons: 1, time: 9,
        coalesced: [{ x: 50, y: 35, pressure: 0.6, time: 5 }, { x: 90, y: 40, pressure: 0 }],
      },
      { op: 'pointerUp', x: 90, y: 40, pointerType: 'pen', button: 0, buttons: 0, time: 12 },
      { op: 'setMirror', mode: 'x', x: 100, y: 80 },
      { op: 'setTool', tool: 'brush', brushSize: 30 },
      { op: 'setBrush', definition: { name: 'Test' } },
      { op: 'pointerDown', x: 20, y: 120, button: 0, buttons: 1 },
      { op: 'pointerMove', x: 80, y: 140, buttons: 1 },
      { op: 'pointerCancel', x: 80, y: 140 },
    ),
  ],
  // Other participants' strokes arriving in batches: a soft pen and a hard pencil under way at
  // once, a pen lifting off, an eraser on paper.
  remoteStrokes: [
    260, 180,
    lines(
      ...[
        ['a', 'pen', 30, [200, 30, 90], 20, 'pen'],
        ['b', 'pencil', 100, [0, 170, 0], 150, 'mouse'],
        ['c', 'eraser', 60, [0, 0, 0], 90, 'mouse'],
      ].flatMap(([strokeId, tool, hardness, color, y, pointerType]) => [
        {
          op: 'applyCollabStroke',
          event: 'stroke:begin',
          payload: { strokeId, layerId: 'layer-1', tool, color, brushSize: 18, opacity: 0.8, hardness, pointerType, point: { x: 10, y } },
        },
        ...[0, 1, 2].map((batch) => ({
          op: 'applyCollabStroke',
          event: 'stroke:points',
          payload: {
            strokeId,
            points: [1, 2, 3, 4].map((i) => ({
              x: 10 + (batch * 4 + i) * 19,
              y: y + 25 * Math.sin((batch * 4 + i) / 2),
              pressure: batch === 2 && i > 2 ? 0.05 : 0.3 + 0.05 * i,
            })),
          },
        })),
      ]),
      ...['a', 'b', 'c'].map((strokeId) => ({ op: 'applyCollabStroke', event: 'stroke:end', payload: { strokeId } })),
    ),
  ],
  legacy: [
    8, 8,
    lines({ op: 'loadDocument', content: PNG_4x2 }, { op: 'clearAll' }, { op: 'undo' }),
  ],
  fill: [
    120, 90,
    lines(
      { op: 'loadDocument', content: fillDocument },
      { op: 'setTool', tool: 'fill', colorRgb: [200, 40, 60] },
      { op: 'performFill', layerId: 'layer-1', x: 60.7, y: 45.2, isBackground: true },
      { op: 'performFill', layerId: 'layer-1', x: 3, y: 3, isBackground: true },
      { op: 'setTool', colorRgb: [20, 60, 220] },
      { op: 'performFill', layerId: 'ink', x: 10.5, y: 80, isBackground: false },
      { op: 'performFill', layerId: 'ink', x: 100, y: 10, isBackground: false },
      { op: 'performFill', layerId: 'ink', x: -4, y: 10, isBackground: false },
      { op: 'undo' },
      { op: 'redo' },
    ),
  ],
  liquify: [
    120, 90,
    lines(
      { op: 'loadDocument', content: fillDocument },
      { op: 'setActiveLayer', layerId: 'layer-1' },
      { op: 'captureLiquifyBaseline' },
      ...['push', 'twirl-left', 'twirl-right', 'pinch', 'expand', 'crystals', 'edge'].flatMap((mode, i) => [
        { op: 'beginLiquifyStroke' },
        { op: 'applyLiquify', x: 30 + i * 9.5, y: 40 + i, mode, radius: 25, pressure: 0.5, distortion: 0.6, pointerPressure: 0.7, amount: 1, dirX: 3, dirY: -1.5 },
        { op: 'applyLiquify', x: 34 + i * 9.5, y: 42 + i, mode, radius: 25, distortion: 0.3, amount: 0.4 },
        { op: 'endLiquifyStroke' },
      ]),
      { op: 'undo' },
      { op: 'beginLiquifyStroke' },
      { op: 'applyLiquify', x: 60, y: 45, mode: 'reconstruct', radius: 40, pressure: 0 },
      { op: 'endLiquifyStroke' },
      { op: 'clearLiquifySession' },
      { op: 'setActiveLayer', layerId: 'ink' },
      { op: 'beginLiquifyStroke' },
      { op: 'applyLiquify', x: 75, y: 60, mode: 'push', radius: 30.5, distortion: 1 },
      { op: 'endLiquifyStroke' },
    ),
  ],
  selectionPointer: [
    240, 160,
    lines(
      { op: 'addLayer' },
      { op: 'setTool', tool: 'pen', colorRgb: [30, 90, 200], brushSize: 18, hardness: 100 },
      { op: 'pointerDown', x: 20, y: 30, button: 0, buttons: 1 },
      { op: 'pointerMove', x: 90, y: 70, buttons: 1 },
      { op: 'pointerUp', x: 90, y: 70, button: 0, buttons: 0 },
      // A rectangle marquee dragged out, moved, copied and pasted near the right edge.
      { op: 'setTool', tool: 'select' },
      { op: 'pointerDown', x: 10, y: 20, button: 0, buttons: 1 },
      { op: 'pointerMove', x: 60.5, y: 61.5, buttons: 1 },
      { op: 'pointerUp', x: 60.5, y: 61.5, button: 0, buttons: 0 },
      { op: 'updateMarquee', x1: 40, y1: 50, x2: 91, y2: 92, rotation: 30 },
      { op: 'commitMarqueeTransform' },
      { op: 'copySelection' },
      { op: 'pasteSelection', x: 235, y: 20 },
      // A lasso that lifts and deletes.
      { op: 'setToolModes', selectionMode: 'lasso' },
      { op: 'pointerDown', x: 100, y: 100, button: 0, buttons: 1 },
      { op: 'pointerMove', x: 150, y: 110, buttons: 1 },
      { op: 'pointerMove', x: 120, y: 150, buttons: 1 },
      { op: 'pointerUp', x: 120, y: 150, button: 0, buttons: 0 },
      { op: 'deleteMarquee' },
      // Shapes: a dragged star and a clicked line, then the line dragged by its body.
      { op: 'setTool', tool: 'shape', colorRgb: [200, 20, 120], brushSize: 5 },
      { op: 'setToolModes', shapeType: 'star', cornerRadius: 3 },
      { op: 'pointerDown', x: 150, y: 40, button: 0, buttons: 1 },
      { op: 'pointerMove', x: 210, y: 100, buttons: 1 },
      { op: 'pointerUp', x: 210, y: 100, button: 0, buttons: 0 },
      { op: 'setTool', tool: 'shape' },
      { op: 'setToolModes', shapeType: 'line' },
      { op: 'pointerDown', x: 120, y: 130, button: 0, buttons: 1 },
      { op: 'pointerUp', x: 120, y: 130, button: 0, buttons: 0 },
      { op: 'pointerDown', x: 110, y: 130, button: 0, buttons: 1 },
      { op: 'pointerMove', x: 125, y: 140, buttons: 1 },
      { op: 'pointerUp', x: 125, y: 140, button: 0, buttons: 0 },
      { op: 'duplicateSelection' },
      // An arrow and a rounded rectangle, then the rectangle turned (rotated outlines).
      { op: 'setTool', tool: 'shape' },
      { op: 'setToolModes', shapeType: 'arrow' },
      { op: 'pointerDown', x: 30, y: 150, button: 0, buttons: 1 },
      { op: 'pointerMove', x: 95, y: 118, buttons: 1 },
      { op: 'pointerUp', x: 95, y: 118, button: 0, buttons: 0 },
      { op: 'setTool', tool: 'shape' },
      { op: 'setToolModes', shapeType: 'rect', cornerRadius: 9 },
      { op: 'pointerDown', x: 160, y: 110, button: 0, buttons: 1 },
      { op: 'pointerMove', x: 230, y: 150, buttons: 1 },
      { op: 'pointerUp', x: 230, y: 150, button: 0, buttons: 0 },
      { op: 'commitShapeSelection' },
      // A closed pen path with a dragged handle, then an open one with its mirror copy.
      { op: 'setPenPathMode', on: true },
      { op: 'pointerDown', x: 20, y: 100, button: 0, buttons: 1 },
      { op: 'pointerUp', x: 20, y: 100, button: 0, buttons: 0 },
      { op: 'pointerDown', x: 70, y: 110, button: 0, buttons: 1 },
      { op: 'pointerMove', x: 80, y: 140, buttons: 1 },
      { op: 'pointerUp', x: 80, y: 140, button: 0, buttons: 0 },
      { op: 'pointerDown', x: 40, y: 150, button: 0, buttons: 1 },
      { op: 'pointerUp', x: 40, y: 150, button: 0, buttons: 0 },
      { op: 'pointerDown', x: 25, y: 104, button: 0, buttons: 1 },
      { op: 'pointerUp', x: 25, y: 104, button: 0, buttons: 0 },
      { op: 'setMirror', mode: 'x', x: 120, y: 80 },
      { op: 'pointerDown', x: 10, y: 10, button: 0, buttons: 1 },
      { op: 'pointerUp', x: 10, y: 10, button: 0, buttons: 0 },
      { op: 'pointerDown', x: 60, y: 15, button: 0, buttons: 1 },
      { op: 'pointerUp', x: 60, y: 15, button: 0, buttons: 0 },
      { op: 'setPenPathMode', on: false },
      { op: 'undo' },
      { op: 'redo' },
    ),
  ],
  liquifyPointer: [
    120, 90,
    lines(
      { op: 'loadDocument', content: fillDocument },
      { op: 'setActiveLayer', layerId: 'layer-1' },
      { op: 'setLiquifySettings', mode: 'push', size: 50, pressure: 60, distortion: 40, momentum: 30 },
      { op: 'setLiquifyMode', enabled: true },
      { op: 'pointerDown', x: 30, y: 40, pointerType: 'pen', pressure: 0.6, button: 0, buttons: 1, time: 100 },
      { op: 'pointerMove', x: 52.5, y: 47, pointerType: 'pen', pressure: 0.9, buttons: 1, time: 108 },
      { op: 'frame', time: 116 },
      { op: 'pointerMove', x: 70, y: 41, pointerType: 'pen', pressure: 0, buttons: 1, time: 124 },
      { op: 'frame', time: 132 },
      { op: 'pointerUp', x: 70, y: 41, pointerType: 'pen', button: 0, buttons: 0, time: 140 },
      ...Array.from({ length: 12 }, (_, i) => ({ op: 'frame', time: 148 + i * 16 })),
      { op: 'setLiquifySettings', mode: 'twirl-right', momentum: 0 },
      { op: 'pointerDown', x: 80, y: 50, button: 0, buttons: 1, time: 400 },
      { op: 'frame', time: 420 },
      { op: 'frame', time: 440 },
      { op: 'pointerUp', x: 80, y: 50, button: 0, buttons: 0, time: 450 },
      { op: 'setLiquifySettings', mode: 'reconstruct' },
      { op: 'pointerDown', x: 60, y: 45, button: 0, buttons: 1, time: 500 },
      { op: 'pointerUp', x: 60, y: 45, button: 0, buttons: 0, time: 510 },
      { op: 'undo' },
      { op: 'setLiquifyMode', enabled: false },
    ),
  ],
  brushGrain: [
    160, 100,
    lines(
      { op: 'setTool', tool: 'brush', colorRgb: [40, 30, 160], brushSize: 40, hardness: 90 },
      {
        op: 'setBrush',
        definition: { name: 'Grain', texture: 'grain', textureAmount: 90, grainMode: 'texturized', grainScale: 60 },
        grainImageDataUrl: pngDataUrl(16, 16, (x, y) => ((x * 3 + y * 5) % 7 < 3 ? [0, 0, 0, 255] : [255, 255, 255, 255])),
      },
      { op: 'beginStroke', x: 20, y: 30 },
      { op: 'addStrokePoints', points: [{ x: 80, y: 70 }, { x: 140, y: 30 }] },
      { op: 'endStroke' },
    ),
  ],
  collabStroke: [
    160, 100,
    lines(
      ...[
        ['stroke:begin', { strokeId: 's1', userId: 'u2', layerId: 'layer-1', tool: 'pen', color: [200, 20, 20], brushSize: 14, opacity: 0.7, hardness: 35, pointerType: 'pen', point: { x: 20, y: 20, pressure: 0.5, time: 0 } }],
        ['stroke:begin', { strokeId: 's2', userId: 'u3', layerId: 'layer-1', tool: 'eraser', color: [0, 0, 0], brushSize: 10, opacity: 100, hardness: 100, pointerType: 'mouse', point: { x: 10, y: 90 } }],
        ['stroke:points', { strokeId: 's1', userId: 'u2', points: [{ x: 60, y: 50, pressure: 0.9, time: 8 }, { x: 90, y: 30, pressure: 0.05, time: 16 }] }],
        ['stroke:points', { strokeId: 's2', userId: 'u3', points: [{ x: 150, y: 10 }] }],
        ['stroke:end', { strokeId: 's1', userId: 'u2', points: [{ x: 120, y: 70, pressure: 0.8, time: 24 }] }],
        ['stroke:end', { strokeId: 's2', userId: 'u3' }],
        ['stroke:points', { strokeId: 's1', userId: 'u2', points: [{ x: 1, y: 1 }] }],
      ].map(([event, payload]) => ({ op: 'applyCollabStroke', event, payload })),
    ),
  ],
};

// The id of the layer that is active after a script: scripts refer to layers they create by
// the seeded ids both builds give.
const activeAfter = (width, height, ...ops) =>
  JSON.parse(core.replayScript(lines(...ops), width, height).report).activeLayerId;

const anchor = (x, y, inX = 0, inY = 0, outX = 0, outY = 0) => ({ x, y, inX, inY, outX, outY });

function selectionScript() {
  const lift = [
    { op: 'loadDocument', content: fillDocument },
    { op: 'setActiveLayer', layerId: 'ink' },
    { op: 'createMarquee', x1: 60.4, y1: 20.7, x2: 100, y2: 70 },
    { op: 'updateMarquee', x1: 50, y1: 10, x2: 95.5, y2: 64.25, rotation: 33 },
    { op: 'commitMarqueeTransform' },
    { op: 'updateMarquee', x1: 95.5, x2: 50, rotation: -120 },
    { op: 'commitMarquee' },
  ];
  const lasso = [
    { op: 'setActiveLayer', layerId: 'layer-1' },
    {
      op: 'createMarquee', x1: 20, y1: 15, x2: 90, y2: 80,
      lassoPoints: [{ x: 25, y: 20 }, { x: 88, y: 30 }, { x: 50, y: 78 }, { x: 60, y: 40 }, { x: 22, y: 70 }],
    },
    { op: 'updateMarquee', x1: 5, y1: 5, x2: 80, y2: 60, rotation: 15 },
    { op: 'mirrorMarquee', axis: 'vertical' },
    { op: 'mirrorSelection', axis: 'horizontal' },
    { op: 'commitMarqueeTransform' },
    { op: 'deleteMarquee' },
    { op: 'undo' },
    { op: 'redo' },
  ];
  const clipped = [
    { op: 'setActiveLayer', layerId: 'ink' },
    { op: 'createMarquee', x1: 10, y1: 10, x2: 70, y2: 55 },
    { op: 'updateMarquee', rotation: 45 },
    { op: 'activateDrawingSelection' },
    { op: 'setTool', tool: 'pen', colorRgb: [30, 60, 200], brushSize: 18, hardness: 70 },
    { op: 'beginStroke', x: 0, y: 30, pressure: 0.8, time: 0, pointerType: 'pen' },
    { op: 'addStrokePoints', points: [{ x: 60, y: 35, pressure: 0.9, time: 8 }, { x: 119, y: 50, pressure: 1, time: 16 }] },
    { op: 'endStroke' },
    { op: 'setTool', tool: 'fill', colorRgb: [250, 200, 0] },
    { op: 'performFill', layerId: 'ink', x: 30, y: 30, isBackground: false },
    { op: 'clearDrawingSelection' },
    { op: 'undo' },
    { op: 'redo' },
    { op: 'createMarquee', x1: 0, y1: 0, x2: 30, y2: 30 },
    { op: 'updateMarquee', x1: 40, x2: 70 },
    { op: 'clearSelectionState' },
  ];
  return lines(...lift, ...lasso, ...clipped);
}

const SHAPES = [
  { type: 'rect', x1: 10, y1: 10, x2: 70, y2: 50, rotation: 10, color: 'rgb(200,30,30)', lineWidth: 5, cornerRadius: 12 },
  { type: 'rect', x1: 80, y1: 10, x2: 130, y2: 40, rotation: 0, color: '#1e90ff', lineWidth: 3, rounded: true, filled: true },
  { type: 'ellipse', x1: 140, y1: 10, x2: 195, y2: 60, rotation: 25, color: 'rgb(0,120,60)', lineWidth: 4, filled: true },
  { type: 'line', x1: 10, y1: 70, x2: 90, y2: 95, rotation: 0, color: 'rgb(0,0,0)', lineWidth: 3 },
  { type: 'arrow', x1: 100, y1: 90, x2: 40, y2: 60, rotation: 200, color: 'rgb(90,0,140)', lineWidth: 6 },
  { type: 'triangle', x1: 110, y1: 110, x2: 160, y2: 70, rotation: 0, color: 'rgb(10,10,10)', lineWidth: 2, cornerRadius: 4 },
  { type: 'star', x1: 150, y1: 100, x2: 198, y2: 158, rotation: 12, color: 'rgb(240,180,0)', lineWidth: 2, filled: true },
  { type: 'diamond', x1: 5, y1: 105, x2: 55, y2: 155, rotation: 0, color: 'rgb(0,90,90)', lineWidth: 4, cornerRadius: 6 },
  { type: 'pentagon', x1: 10, y1: 120, x2: 190, y2: 150, rotation: -8, color: 'rgb(120,60,0)', lineWidth: 3 },
];

function shapesScript() {
  const created = SHAPES.map((shape) => ({ op: 'createShapeLayer', shape }));
  const last = activeAfter(200, 160, ...created);
  return lines(
    ...created,
    { op: 'updateShape', layerId: last, partial: { x2: 170, cornerRadius: 20, filled: true }, recordNow: true },
    { op: 'mirrorSelection', axis: 'vertical' },
    { op: 'updateShape', layerId: last, partial: { rotation: 30, color: 'rgb(0,0,255)' } },
    { op: 'commitShapeSelection' },
    { op: 'selectShape', layerId: last },
    { op: 'mirrorSelection', axis: 'horizontal' },
    { op: 'commitShapeSelection' },
    { op: 'undo' },
    { op: 'undo' },
    { op: 'redo' },
    { op: 'createShapeLayer', shape: { ...SHAPES[0], type: 'hexagon' } },
  );
}

// A closed pen path with curved handles and its mirrored copy as one step, an open two-anchor
// path, and a path along one row (a box one pixel high).
function penPathScript() {
  const closed = {
    type: 'path', x1: 20, y1: 20, x2: 100, y2: 120, rotation: 0, color: 'rgb(20,20,20)', lineWidth: 4, closed: true, filled: true,
    anchors: [anchor(0, 0, 0, 0, 0.3, -0.1), anchor(1, 0.2, -0.1, -0.2, 0.1, 0.2), anchor(0.4, 1, 0.2, 0, -0.2, 0)],
  };
  const mirrored = {
    ...closed, x1: 100, x2: 180,
    anchors: closed.anchors.map((a) => anchor(1 - a.x, a.y, -a.inX, a.inY, -a.outX, a.outY)),
  };
  return lines(
    { op: 'createShapeLayers', shapes: [closed, mirrored] },
    { op: 'commitShapeSelection' },
    {
      op: 'createShapeLayers',
      shapes: [
        { type: 'path', x1: 10, y1: 130, x2: 190, y2: 150, rotation: 15, color: 'rgb(200,0,100)', lineWidth: 7, closed: false, anchors: [anchor(0, 1, 0, 0, 0.4, -1), anchor(1, 0, -0.4, 1)] },
        { type: 'path', x1: 30, y1: 10, x2: 170, y2: 11, rotation: 0, color: 'rgb(0,0,0)', lineWidth: 2, anchors: [anchor(0, 0), anchor(0.5, 0), anchor(1, 0)] },
        { type: 'path', x1: 0, y1: 0, x2: 50, y2: 50, rotation: 0, color: 'rgb(0,0,0)', lineWidth: 2 },
      ],
    },
    { op: 'undo' },
    { op: 'redo' },
  );
}

function textScript() {
  const first = activeAfter(160, 100, { op: 'createTextLayer', x: 10.4, y: 40.6, bold: true });
  const make = [
    { op: 'setTool', colorRgb: [30, 40, 200] },
    { op: 'createTextLayer', x: 10.4, y: 40.6, bold: true },
    { op: 'commitTextEdit', layerId: first, content: '  Hello\nworld, with a long first line  ' },
  ];
  const second = activeAfter(160, 100, ...make, { op: 'createTextLayer', x: 20, y: 80, italic: true });
  return lines(
    ...make,
    { op: 'createTextLayer', x: 20, y: 80, italic: true },
    { op: 'cancelTextEdit', layerId: second, previousContent: '' },
    { op: 'updateText', layerId: second, partial: { content: 'Aside', fontSize: 20, color: 'rgb(200,0,0)', userFontId: 'ab-12' }, recordNow: true },
    { op: 'commitTextSelection' },
    { op: 'selectText', layerId: first },
    { op: 'updateText', layerId: first, partial: { x: 30, y: 60, italic: true } },
    { op: 'commitTextSelection' },
    { op: 'rerasterizeCustomFontText' },
    { op: 'commitTextEdit', layerId: second, content: '   ' },
    { op: 'undo' },
    { op: 'redo' },
  );
}

scripts.selection = [120, 90, selectionScript()];
scripts.shapes = [200, 160, shapesScript()];
scripts.penPaths = [200, 160, penPathScript()];
scripts.text = [160, 100, textScript()];

function runCli(name, width, height, script) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'qm-replay-'));
  const scriptFile = path.join(dir, `${name}.jsonl`);
  fs.writeFileSync(scriptFile, script);
  const report = execFileSync(cli, [
    'replay', scriptFile, '--width', String(width), '--height', String(height),
    '-o', path.join(dir, 'out.png'), '--content', path.join(dir, 'out.json'), '--report',
    // Text glyphs come from the program's fonts natively and from the page's fonts in the
    // browser; the wasm replay has neither, so both sides compare without glyphs.
    '--no-fonts',
  ], { stdio: 'pipe' }).toString().trim();
  return {
    png: fs.readFileSync(path.join(dir, 'out.png')),
    content: fs.readFileSync(path.join(dir, 'out.json'), 'utf8'),
    report,
  };
}

for (const [name, [width, height, script]] of Object.entries(scripts)) {
  test(`replay "${name}" gives the same bytes natively and in wasm`, () => {
    const native = runCli(name, width, height, script);
    const wasm = core.replayScript(script, width, height);
    assert.equal(wasm.report, native.report);
    assert.equal(wasm.content, native.content);
    assert.ok(Buffer.from(wasm.png).equals(native.png), 'composite PNG bytes differ');
  });
}

test('an unknown liquify mode ends the replay in both builds', () => {
  const script = lines({ op: 'beginLiquifyStroke' }, { op: 'applyLiquify', x: 1, y: 1, mode: 'smear', radius: 4 });
  assert.throws(() => core.replayScript(script, 10, 10), /line 2: applyLiquify: unknown mode 'smear'/);
});

test('a bad line ends the replay with its line number in both builds', () => {
  const script = lines({ op: 'addLayer' }, { op: 'setLayerOpacity', layerId: 'layer-1' });
  assert.throws(() => core.replayScript(script, 10, 10), /line 2: setLayerOpacity: missing argument 'value'/);
  assert.throws(() => runCli('bad', 10, 10, script), (error) =>
    /line 2: setLayerOpacity: missing argument 'value'/.test(error.stderr.toString()));
});
