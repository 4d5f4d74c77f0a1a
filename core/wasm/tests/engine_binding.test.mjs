// The engine object the page adapter builds on: ports, callbacks, coalesced rendering.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';

const root = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../../..');
const wasmDir = path.join(root, 'build/wasm/out');
// core.mjs is built for the page; the canvas lookup it prepares at load time names these globals.
globalThis.document ??= undefined;
globalThis.window ??= undefined;
const { default: createQuillmothCore } = await import(path.join(wasmDir, 'core.mjs'));
const core = await createQuillmothCore({ wasmBinary: fs.readFileSync(path.join(wasmDir, 'core.wasm')) });

// Ports driven by hand, as a test of the page contract.
function makeEngine(width, height) {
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
