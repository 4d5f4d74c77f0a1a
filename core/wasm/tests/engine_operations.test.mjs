// The operations the binding takes from the engine's operation table: one declaration gives the
// method, its argument checks and its defaults, the same as scripts get.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { core } from './support/loadCore.mjs';
import { quietEngine } from './support/quietEngine.mjs';

const makeEngine = (width, height) => quietEngine(width, height, 5);

test('every operation the table gives the page is a method of the engine', () => {
  const table = core.engineOperations();
  const bound = table.filter((op) => op.pageCall !== 'none');
  assert.ok(bound.some((op) => op.name === 'pointerDown' && op.pageCall === 'fields'));
  assert.ok(table.some((op) => op.name === 'setTool' && op.pageCall === 'none'));
  const engine = makeEngine(4, 4);
  for (const op of bound) assert.equal(typeof engine[op.name], 'function', op.name);
  engine.delete();
});

test('calls are checked and completed as the table says', () => {
  const engine = makeEngine(8, 8);
  const cases = [
    [() => engine.setLayerOpacity('layer-1', '40', undefined), /setLayerOpacity: argument 'value' must be a number/],
    [() => engine.setLayerOpacity('layer-1', null, false), /setLayerOpacity: missing argument 'value'/],
    [() => engine.removeLayer(42), /removeLayer: argument 'layerId' must be a string/],
    [() => engine.pointerDown(null), /pointerDown: the arguments must be an object/],
    [() => engine.pointerDown({ y: 1 }), /pointerDown: missing argument 'x'/],
  ];
  for (const [call, message] of cases) assert.throws(call, message);
  engine.addLayer();
  const id = engine.activeLayerId;
  engine.setLayerOpacity(id, 40, undefined);
  assert.equal(engine.activeLayer.opacity, 40);
  assert.equal(engine.canUndo, true);
  assert.equal(engine.performFill(id, 2, 2, false), true);
  assert.equal(typeof engine.createTextLayer(1, 1, undefined, null), 'string');
  engine.delete();
});

// A press that leaves `buttons` out is the primary button held, as in scripts.
test('a drag whose events leave out buttons draws like one with the primary button held', () => {
  const drag = (withButtons) => {
    const engine = makeEngine(40, 30);
    engine.addLayer();
    engine.tool = 'pen';
    engine.brushSize = 6;
    const event = (x, y, time) => {
      const e = { x, y, pointerType: 'mouse', pressure: null, button: 0, time };
      return withButtons ? { ...e, buttons: 1 } : e;
    };
    engine.pointerDown(event(5, 5, 0));
    engine.pointerMove(event(20, 15, 8), new Float64Array([12, 9, NaN, 4, 20, 15, NaN, 8]));
    engine.pointerMove(event(35, 25, 16), null);
    engine.pointerUp({ ...event(35, 25, 24), buttons: 0 });
    const pixels = Array.from(engine.layerPixels(engine.activeLayerId));
    engine.delete();
    return pixels;
  };
  const held = drag(true);
  assert.ok(held.some((v, i) => i % 4 === 3 && v !== 0), 'the drag drew');
  assert.deepEqual(drag(false), held);
});
