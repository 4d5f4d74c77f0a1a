// The select, shape, text and pen-path tools as the page drives them: modes, drag previews,
// the text editor request, the clipboard and snapping.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { root } from './support/loadCore.mjs';
import { quietEngine } from './support/quietEngine.mjs';

const makeEngine = (width, height) => quietEngine(width, height, 3);

const press = (x, y) => ({ x, y, pointerType: 'mouse', pressure: null, button: 0, buttons: 1, time: 0 });
const release = (x, y) => ({ ...press(x, y), buttons: 0 });

test('a lasso drag shows its points while dragged and lifts a marquee on release', () => {
  const engine = makeEngine(120, 90);
  engine.addLayer();
  engine.tool = 'select';
  engine.selectionMode = 'lasso';
  engine.pointerDown(press(10, 10));
  engine.pointerMove(press(60, 12), null);
  engine.pointerMove(press(30, 50), null);
  const drag = engine.pointerTools.marqueeDrag;
  assert.equal(drag.lasso, true);
  assert.deepEqual(drag.lassoPoints, [{ x: 10, y: 10 }, { x: 60, y: 12 }, { x: 30, y: 50 }]);
  engine.pointerUp(release(30, 50));
  assert.equal(engine.pointerTools.marqueeDrag, null);
  engine.copySelection();
  assert.equal(engine.clipboardKind, 'marquee');
  engine.delete();
});

test('the text tool asks the page for its editor and the shape tool hands over to select', () => {
  const engine = makeEngine(200, 120);
  engine.addLayer();
  const requests = [];
  engine.onTextEditRequested = () => requests.push(engine.textEditRequest);
  engine.tool = 'text';
  engine.textBold = true;
  engine.pointerDown(press(30, 60));
  engine.pointerUp(release(30, 60));
  assert.equal(requests.length, 1);
  assert.equal(requests[0].selectAll, true);
  assert.equal(engine.layers.at(-1).text.bold, true);
  engine.clearTextEditRequest();
  assert.equal(engine.textEditRequest, null);

  engine.setActiveLayer(engine.layers[1].id);
  engine.tool = 'shape';
  engine.shapeType = 'ellipse';
  engine.pointerDown(press(100, 60));
  engine.pointerMove(press(140, 90), null);
  assert.deepEqual(engine.pointerTools.shapeDrag, { start: { x: 100, y: 60 }, end: { x: 140, y: 90 } });
  engine.pointerUp(release(140, 90));
  assert.equal(engine.tool, 'select');
  assert.equal(engine.layers.at(-1).shape.type, 'ellipse');
  engine.delete();
});

test('pen-path anchors and their handles are readable while the path is built', () => {
  const engine = makeEngine(200, 120);
  engine.penPathMode = true;
  engine.pointerDown(press(20, 20));
  engine.pointerUp(release(20, 20));
  engine.pointerDown(press(80, 30));
  engine.pointerMove(press(90, 30), null);
  const { penPath } = engine.pointerTools;
  assert.deepEqual(penPath.anchors, [{ x: 20, y: 20, inX: 0, inY: 0, outX: 0, outY: 0 }]);
  assert.deepEqual(penPath.placing, { x: 80, y: 30, inX: -10, inY: -0, outX: 10, outY: 0 });
  engine.pointerUp(release(90, 30));
  engine.penPathMode = false;
  assert.equal(engine.layers.at(-1).shape.type, 'path');
  assert.equal(engine.pointerTools.penPath.anchors.length, 0);
  engine.delete();
});

test('snapping returns the moved box and its guides, and Shift turns it off', () => {
  const engine = makeEngine(400, 300);
  const box = { x1: 193, y1: 20, x2: 203, y2: 40, rotation: 0 };
  const snapped = engine.snapMove(box, null, false);
  assert.deepEqual(snapped.box, { ...box, x1: 195, x2: 205 });
  assert.deepEqual(snapped.guides, [{ orientation: 'vertical', position: 200, source: 'canvas' }]);
  assert.deepEqual(engine.snapMove(box, null, true), { box, guides: [] });
  assert.deepEqual(engine.snapTargets(null), []);
  engine.delete();
});
