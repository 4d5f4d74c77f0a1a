import { beforeAll, describe, expect, it } from 'vitest';
import type { CoreModule } from '../../../engine/coreTypes';
import { createSketchEngine, type SketchEngine } from '../../../engine/sketchEngine';
import { FakeTiming } from '../../../engine/testing/fakeTiming';
import { loadCoreInNode } from '../../../engine/testing/nodeCore';
import { initialToolState, type ToolAction } from './toolReducer';
import { ToolStore } from './toolStore';

// The tool store on the real core.wasm: the engine holds the tool state, the page reads it back.
let core: CoreModule;
beforeAll(async () => {
  core = await loadCoreInNode();
});

function makeEngine(): SketchEngine {
  return createSketchEngine(core, {
    canvas: null,
    width: 120,
    height: 90,
    randomSeed: 7,
    timing: new FakeTiming(),
  });
}

function attached(): { store: ToolStore; engine: SketchEngine } {
  const store = new ToolStore(initialToolState(120, 90));
  const engine = makeEngine();
  store.attach(engine);
  return { store, engine };
}

function drag(engine: SketchEngine, from: [number, number], to: [number, number]): void {
  engine.pointerDown({ x: from[0], y: from[1] });
  engine.pointerMove({ x: to[0], y: to[1] }, null);
  engine.pointerUp({ x: to[0], y: to[1], buttons: 0 });
}

describe('the tool state held by the engine', () => {
  it('makes a new rectangle with the corner radius set last, then shows select', () => {
    const { store, engine } = attached();
    engine.addLayer();
    store.dispatch({ type: 'setCornerRadius', radius: 3 });
    store.dispatch({ type: 'chooseTool', tool: 'shape' });
    store.dispatch({ type: 'setShapeType', shapeType: 'rect' });
    store.dispatch({ type: 'setCornerRadius', radius: 9 });
    drag(engine, [10, 10], [80, 60]);
    expect(engine.activeLayer?.shape?.cornerRadius).toBe(9);
    expect(store.snapshot().tool).toBe('select');
    expect(store.snapshot().cornerRadius).toBe(9);
    engine.destroy();
  });

  it.each<[string, ToolAction[], (engine: SketchEngine) => unknown, unknown]>([
    ['tool and its values', [{ type: 'chooseTool', tool: 'eraser' }], (e) => [e.tool, e.brushSize], ['eraser', 30]],
    ['opacity as a fraction', [{ type: 'setValue', key: 'opacity', value: 40 }], (e) => e.opacity, 0.4],
    ['main colour', [{ type: 'setMainColour', colour: '#102030' }], (e) => e.colorRgb, [16, 32, 48]],
    ['swapped colours', [{ type: 'swapColours' }], (e) => e.colorRgb, [255, 255, 255]],
    ['mirror', [{ type: 'chooseMirror', mode: 'y' }], (e) => e.mirror, { mode: 'y', x: 60, y: 45 }],
    ['selection mode', [{ type: 'setSelectionMode', mode: 'lasso' }], (e) => e.selectionMode, 'lasso'],
    [
      'liquify ends path mode',
      [
        { type: 'setPathMode', on: true },
        { type: 'setLiquify', settings: { size: 500 } },
        { type: 'setLiquifyOn', on: true },
      ],
      (e) => [e.penPathMode, e.liquifyMode, e.liquifySettings.size],
      [false, true, 240],
    ],
  ])('sets the %s on the engine at once', (_name, actions, read, expected) => {
    const { store, engine } = attached();
    for (const action of actions) store.dispatch(action);
    expect(read(engine)).toEqual(expected);
    engine.destroy();
  });

  it('gives what was set before the engine came to it, and follows its own changes', () => {
    const store = new ToolStore(initialToolState(120, 90));
    store.dispatch({ type: 'setCornerRadius', radius: 5 });
    store.dispatch({ type: 'chooseTool', tool: 'pencil' });
    const engine = makeEngine();
    const detach = store.attach(engine);
    expect([engine.tool, engine.brushSize, engine.shapeCornerRadius]).toEqual(['pencil', 12, 5]);
    expect(engine.colorRgb).toEqual([0, 0, 0]);

    let told = 0;
    store.subscribe(() => {
      told += 1;
    });
    engine.tool = 'fill';
    expect(store.snapshot().tool).toBe('fill');
    expect(told).toBe(1);
    detach();
    engine.tool = 'pen';
    expect(store.snapshot().tool).toBe('fill');
    engine.destroy();
  });
});
