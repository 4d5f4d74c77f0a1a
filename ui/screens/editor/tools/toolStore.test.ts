import { describe, expect, it } from 'vitest';
import type { LiquifySettings, Rgb, SketchEngine } from '../../../engine';
import { initialToolState, type ToolAction } from './toolReducer';
import { ToolStore } from './toolStore';

/**
 * The tool state members of the engine, keeping what is set and telling of every change as the
 * engine does; `setLog` lists the setters in the order they were called. `makeShape` stands for
 * a drag with the shape tool: the shape takes the radius the engine holds, and the engine hands
 * over to select.
 */
class EngineToolFields {
  destroyed = false;
  onToolStateChanged: (() => void) | null = null;
  readonly setLog: string[] = [];
  readonly shapesMade: number[] = [];
  private fields = {
    tool: 'pencil' as string,
    colorRgb: [17, 17, 17] as Rgb,
    brushSize: 12,
    opacity: 1,
    hardness: 100,
    brushId: null as string | null,
    shapeType: 'rect',
    shapeCornerRadius: 0,
    selectionMode: 'rect',
    penPathMode: false,
    liquifyMode: false,
  };
  private mirrorState = { mode: 'none', x: 0, y: 0 };
  private liquify: LiquifySettings = {
    mode: 'push',
    size: 80,
    pressure: 50,
    distortion: 0,
    momentum: 0,
  };

  constructor() {
    for (const key of Object.keys(this.fields) as (keyof typeof this.fields)[]) {
      Object.defineProperty(this, key, {
        get: () => this.fields[key],
        set: (value: never) => {
          this.fields[key] = value;
          this.changed(key);
        },
      });
    }
  }

  get mirror() {
    return { ...this.mirrorState };
  }
  get liquifySettings(): LiquifySettings {
    return { ...this.liquify };
  }
  setMirror(mode: string, x: number, y: number): void {
    this.mirrorState = { mode, x, y };
    this.changed('setMirror');
  }
  setLiquifySettings(settings: Partial<LiquifySettings>): void {
    this.liquify = { ...this.liquify, ...settings };
    this.changed('setLiquifySettings');
  }
  setLiquifyMode(on: boolean): void {
    this.fields.liquifyMode = on;
    this.changed('setLiquifyMode');
  }
  makeShape(): void {
    this.shapesMade.push(this.fields.shapeCornerRadius);
    this.fields.tool = 'select';
    this.changed('tool');
  }

  private changed(name: string): void {
    this.setLog.push(name);
    this.onToolStateChanged?.();
  }
}

function attached() {
  const fields = new EngineToolFields();
  const engine = fields as unknown as SketchEngine;
  const store = new ToolStore(initialToolState(120, 90));
  const detach = store.attach(engine);
  fields.setLog.length = 0;
  return { store, fields, engine, detach };
}

describe('the tool state held by the engine', () => {
  it('gives the next shape the corner radius set last, then shows the tool the engine chose', () => {
    const { store, fields, engine } = attached();
    store.dispatch({ type: 'setCornerRadius', radius: 3 });
    store.dispatch({ type: 'chooseTool', tool: 'shape' });
    store.dispatch({ type: 'setCornerRadius', radius: 9 });
    fields.makeShape();
    expect(fields.shapesMade).toEqual([9]);
    expect(store.snapshot()).toMatchObject({ tool: 'select', cornerRadius: 9 });
    expect(engine.tool).toBe('select');
  });

  it('keeps the values of the tool the engine left, for when the user comes back to it', () => {
    const { store, fields, engine } = attached();
    store.dispatch({ type: 'chooseTool', tool: 'shape' });
    store.dispatch({ type: 'setValue', key: 'size', value: 17 });
    fields.makeShape();
    store.dispatch({ type: 'chooseTool', tool: 'pen' });
    store.dispatch({ type: 'chooseTool', tool: 'shape' });
    expect(engine.brushSize).toBe(17);
  });

  it.each<[string, ToolAction[], (engine: SketchEngine) => unknown, unknown]>([
    [
      'tool with its own values',
      [{ type: 'chooseTool', tool: 'eraser' }],
      (e) => [e.tool, e.brushSize],
      ['eraser', 30],
    ],
    [
      'opacity as a fraction',
      [{ type: 'setValue', key: 'opacity', value: 40 }],
      (e) => e.opacity,
      0.4,
    ],
    [
      'main colour',
      [{ type: 'setMainColour', colour: '#102030' }],
      (e) => e.colorRgb,
      [16, 32, 48],
    ],
    ['swapped colours', [{ type: 'swapColours' }], (e) => e.colorRgb, [255, 255, 255]],
    [
      'mirror about the canvas centre',
      [{ type: 'chooseMirror', mode: 'y' }],
      (e) => e.mirror,
      { mode: 'y', x: 60, y: 45 },
    ],
    [
      'selection mode',
      [{ type: 'setSelectionMode', mode: 'lasso' }],
      (e) => e.selectionMode,
      'lasso',
    ],
    [
      'liquify, which ends path mode',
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
  });

  it('turns path mode off before liquify comes on, with the settings taken first', () => {
    const { store, fields } = attached();
    store.dispatch({ type: 'setPathMode', on: true });
    store.dispatch({ type: 'setLiquify', settings: { pressure: 70 } });
    fields.setLog.length = 0;
    store.dispatch({ type: 'setLiquifyOn', on: true });
    expect(fields.setLog).toEqual(['penPathMode', 'setLiquifyMode']);
    expect(fields.liquifySettings.pressure).toBe(70);
  });

  it('publishes one change per action, and none for an action that changes nothing', () => {
    const { store } = attached();
    let published = 0;
    store.subscribe(() => {
      published += 1;
    });
    store.dispatch({ type: 'chooseTool', tool: 'pencil' });
    expect(published).toBe(1);
    store.dispatch({ type: 'setSelectionMode', mode: 'rect' });
    expect(published).toBe(1);
  });

  it('hands what was set before the engine came to it, and follows it until detached', () => {
    const store = new ToolStore(initialToolState(120, 90));
    store.dispatch({ type: 'setCornerRadius', radius: 5 });
    store.dispatch({ type: 'chooseTool', tool: 'pencil' });
    const fields = new EngineToolFields();
    const engine = fields as unknown as SketchEngine;
    const detach = store.attach(engine);
    expect([engine.tool, engine.brushSize, engine.shapeCornerRadius]).toEqual(['pencil', 12, 5]);
    expect(engine.colorRgb).toEqual([0, 0, 0]);
    expect(engine.mirror).toEqual({ mode: 'none', x: 60, y: 45 });

    engine.tool = 'fill';
    expect(store.snapshot().tool).toBe('fill');
    detach();
    expect(fields.onToolStateChanged).toBeNull();
    engine.tool = 'pen';
    expect(store.snapshot().tool).toBe('fill');
  });
});
