// The engine object the page adapter builds on: ports, callbacks, coalesced rendering.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { core, root } from './support/loadCore.mjs';

// Ports driven by hand, as a test of the page contract.
function makeEngine(width, height, extraPorts = {}) {
  const calls = { soon: 0, frame: 0, cancel: 0, decodes: [] };
  const engine = new core.SketchEngine(width, height, {
    canvas: null,
    randomSeed: 7,
    scheduler: {
      requestSoon: () => calls.soon++,
      requestFrame: () => calls.frame++,
      cancelFrame: () => calls.cancel++,
    },
    imageDecoder: { decode: (id, url) => calls.decodes.push({ id, url }) },
    ...extraPorts,
  });
  return { engine, calls };
}

test('a new engine holds one white background and renders once per script step', () => {
  const { engine, calls } = makeEngine(4, 3);
  assert.deepEqual(engine.layers.map((l) => [l.id, l.name, l.isBackground, l.opacity]), [
    ['layer-1', 'Background', true, 100],
  ]);
  engine.requestRender();
  engine.requestRender();
  engine.requestRender();
  assert.equal(calls.soon, 1);
  engine.runSoonTasks();
  assert.equal(calls.frame, 1);
  const display = engine.readDisplayPixels();
  assert.equal(display.length, 4 * 3 * 4);
  assert.ok(display.every((v) => v === 255));
  engine.runFrameTasks();
  engine.destroy();
  engine.delete();
});

test('callbacks fire after the state changed and live events carry the user id', () => {
  const { engine } = makeEngine(8, 8);
  const seen = [];
  engine.onLayersChanged = () => seen.push(['layers', engine.layers.length]);
  engine.onHistoryChanged = () => seen.push(['history', engine.canUndo]);
  engine.collabUserId = 'u1';
  engine.collabBroadcast = (event, payload) => seen.push([event, payload.userId, payload.index]);
  engine.addLayer();
  assert.deepEqual(seen, [['history', true], ['layers', 2], ['layer:add', 'u1', 1]]);
  assert.match(engine.activeLayerId, /^layer-[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
  engine.delete();
});

test('images the core cannot read go to the page decoder and come back by request id', () => {
  const { engine, calls } = makeEngine(4, 4);
  let result;
  engine.addReference({ imageDataUrl: 'data:image/webp;base64,AAAA', imageWidth: 2, imageHeight: 2 },
    (error) => { result = error; });
  assert.equal(calls.decodes.length, 1);
  engine.imageDecoded(calls.decodes[0].id, 2, 2, new Uint8Array(16).fill(255));
  assert.equal(result, null);
  assert.deepEqual(engine.layers.map((l) => l.isReference), [true, false]);

  engine.addReference({ imageDataUrl: 'data:image/webp;base64,BBBB', imageWidth: 2, imageHeight: 2 },
    (error) => { result = error; });
  engine.imageDecodeFailed(calls.decodes[1].id);
  assert.equal(result, 'Failed to load image');
  engine.delete();
});

test('layer pixels are a view over wasm memory and exports encode PNG and JPEG only', () => {
  const { engine } = makeEngine(2, 2);
  const pixels = engine.layerPixels('layer-1');
  assert.deepEqual([...pixels], new Array(16).fill(255));
  assert.deepEqual([...engine.exportBlob('png').slice(1, 4)], [0x50, 0x4e, 0x47]);
  assert.deepEqual([...engine.exportBlob('jpeg').slice(0, 2)], [0xff, 0xd8]);
  assert.equal(engine.exportBlob('webp'), null);
  assert.match(engine.serializeDocument(), /^\{"__v":1,"layers":\[\{"id":"layer-1","name":"Background",/);
  engine.delete();
});

const USER_FONT = { family: '"quillmoth-font-ab12", sans-serif', size: 32, bold: true, italic: true };

test('the text port gets CSS fonts and colours and its straight pixels come back premultiplied', () => {
  const requests = [];
  const textRasterizer = {
    measureLine: (font, text) => {
      requests.push(['measure', font, text]);
      return {
        width: 40.5,
        actualBoundingBoxLeft: 1,
        actualBoundingBoxRight: 39,
        actualBoundingBoxAscent: 20,
        actualBoundingBoxDescent: 5,
        fontBoundingBoxAscent: 24,
      };
    },
    drawLine: (line) => {
      requests.push(['draw', line]);
      return { left: 3, top: -2, width: 2, height: 1, rgba: new Uint8ClampedArray([200, 100, 50, 128, 10, 20, 30, 255]) };
    },
  };
  const { engine } = makeEngine(4, 4, { textRasterizer });
  assert.deepEqual(engine.measureTextLine(USER_FONT, 'Hg'), { width: 40.5, ascent: 20, descent: 5, fontAscent: 24 });
  const drawn = engine.drawTextLine(USER_FONT, 'Hg', 4.5, 7, [200, 30, 10, 128]);
  assert.deepEqual({ ...drawn, pixels: [...drawn.pixels] }, {
    left: 3, top: -2, width: 2, height: 1, pixels: [100, 50, 25, 128, 10, 20, 30, 255],
  });
  engine.drawTextLine({ family: 'sans-serif', size: 12.5, bold: false, italic: false }, 'x', 0, 0, [1, 2, 3, 255]);
  assert.deepEqual(requests, [
    ['measure', 'italic bold 32px "quillmoth-font-ab12", sans-serif', 'Hg'],
    ['draw', { font: 'italic bold 32px "quillmoth-font-ab12", sans-serif', color: 'rgba(200,30,10,0.501961)', text: 'Hg', x: 4.5, y: 7 }],
    ['draw', { font: 'normal normal 12.5px sans-serif', color: 'rgb(1,2,3)', text: 'x', x: 0, y: 0 }],
  ]);
  engine.delete();
});

test('without a page text port, or when it cannot draw, lines measure the fixed way and draw no ink', () => {
  const cases = [
    ['no port', {}],
    ['a port answering null', { textRasterizer: { measureLine: () => null, drawLine: () => null } }],
    ['an image of the wrong size', {
      textRasterizer: {
        measureLine: () => null,
        drawLine: () => ({ left: 0, top: 0, width: 2, height: 2, rgba: new Uint8ClampedArray(4) }),
      },
    }],
  ];
  for (const [name, ports] of cases) {
    const { engine } = makeEngine(4, 4, ports);
    assert.deepEqual(engine.measureTextLine(USER_FONT, 'Hg'), { width: 1, ascent: 25.6, descent: 6.4, fontAscent: 25.6 }, name);
    const drawn = engine.drawTextLine(USER_FONT, 'Hg', 10.6, -3.2, [0, 0, 0, 255]);
    assert.deepEqual({ ...drawn, pixels: drawn.pixels.length }, { left: 10, top: -4, width: 0, height: 0, pixels: 0 }, name);
    engine.delete();
  }
});

test('fills and liquify strokes through the binding: live event, remote fill, undo steps', () => {
  const sender = makeEngine(16, 8).engine;
  const receiver = makeEngine(16, 8).engine;
  const events = [];
  sender.collabUserId = 'me';
  sender.collabBroadcast = (event, payload) => events.push([event, payload]);
  sender.colorRgb = [200, 40, 60];
  assert.equal(sender.performFill('layer-1', 2.5, 3.25, true), true);
  assert.equal(sender.performFill('layer-404', 2, 3, true), false);
  assert.equal(sender.historyDepth, 1);
  assert.equal(events.length, 1);
  const [name, payload] = events[0];
  assert.equal(name, 'fill:apply');
  assert.deepEqual([payload.x, payload.y, payload.color, payload.isBackground], [2.5, 3.25, [200, 40, 60], true]);
  receiver.collabUserId = 'other';
  receiver.applyCollabFill(payload);
  receiver.applyCollabFill({ layerId: 'layer-1', x: 'bad' });
  receiver.applyCollabFill(null);
  assert.deepEqual([...receiver.layerPixels('layer-1')], [...sender.layerPixels('layer-1')]);
  assert.equal(receiver.historyDepth, 0);

  sender.captureLiquifyBaseline();
  assert.equal(sender.beginLiquifyStroke(), true);
  const before = [...sender.layerPixels('layer-1')];
  sender.applyLiquify(1, 4, { mode: 'push', radius: 6, distortion: 0.5, dirX: 2, dirY: 0 });
  sender.applyLiquify(8, 4, { mode: 'melt', radius: 6 });
  assert.notDeepEqual([...sender.layerPixels('layer-1')], before);
  sender.endLiquifyStroke();
  assert.equal(sender.historyDepth, 2);
  sender.undo();
  assert.deepEqual([...sender.layerPixels('layer-1')], before);
  sender.clearLiquifySession();
  for (const engine of [sender, receiver]) {
    engine.destroy();
    engine.delete();
  }
});

test('liquify mode takes presses, steps on page frames and ends as one undo step', () => {
  const { engine, calls } = makeEngine(60, 40);
  engine.tool = 'pen';
  engine.beginStroke(30, 0, 1, 0, 'mouse');
  engine.addStrokePoints(new Float64Array([30, 40, 1, 1]));
  engine.endStroke();
  const depth = engine.historyDepth;
  engine.setLiquifyMode(true, { mode: 'twirl-left', size: 30, pressure: 0, momentum: 0 });
  assert.equal(engine.liquifyMode, true);
  const before = Array.from(engine.layerPixels('layer-1'));
  const frames = calls.frame;
  // Pointer time stamps are on the page clock the frames report (performance.now).
  const event = { x: 30, y: 20, pointerType: 'mouse', pressure: null, button: 0, buttons: 1 };
  engine.pointerDown({ ...event, time: performance.now() - 1000 });
  assert.equal(engine.isDrawing, false);
  const pressed = Array.from(engine.layerPixels('layer-1'));
  assert.notDeepEqual(pressed, before);
  assert.ok(calls.frame > frames, 'the stamp loop asks for a frame');
  engine.runFrameTasks();
  assert.notDeepEqual(Array.from(engine.layerPixels('layer-1')), pressed, 'a held stamp after 32 ms');
  engine.pointerUp({ ...event, buttons: 0, time: performance.now() });
  assert.equal(engine.historyDepth, depth + 1);
  engine.setLiquifyMode(false, null);
  assert.equal(engine.liquifyMode, false);
  engine.delete();
});

test('a stroke sent by one engine and applied by another gives the same pixels', () => {
  const sender = makeEngine(40, 30).engine;
  const receiver = makeEngine(40, 30).engine;
  const events = [];
  sender.collabUserId = 'a';
  sender.collabBroadcast = (event, payload) => events.push([event, payload]);
  receiver.collabUserId = 'b';
  sender.tool = 'pen';
  sender.hardness = 50;
  sender.beginStroke(5, 5, 1, 0, 'mouse');
  sender.addStrokePoints(new Float64Array([20, 25, 1, 1, 35, 8, 1, 2]));
  sender.endStroke();
  assert.deepEqual(events.map(([event]) => event), ['stroke:begin', 'stroke:points', 'stroke:end']);
  assert.deepEqual(events[0][1].color, [17, 17, 17]);
  for (const [event, payload] of events) receiver.applyCollabStroke(event, payload);
  assert.deepEqual(Array.from(receiver.layerPixels('layer-1')), Array.from(sender.layerPixels('layer-1')));
  assert.equal(receiver.canUndo, false);
  sender.delete();
  receiver.delete();
});
