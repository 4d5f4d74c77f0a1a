import { describe, expect, it } from 'vitest';
import type { SketchEngine } from '../../../engine';
import { pushBrush, type ToolBrush } from './brushPush';

interface FakeEngine {
  brushId: string | null;
  /** The definition the engine draws with; null when it has none. */
  definition: string | null;
  destroyed: boolean;
  calls: [string, string | null][];
  setBrush(definition: string, stamp: string | null): void;
  clearBrush(): void;
}

function fakeEngine(): FakeEngine {
  const engine: FakeEngine = {
    brushId: null,
    definition: null,
    destroyed: false,
    calls: [],
    setBrush(definition, stamp) {
      engine.definition = definition;
      engine.calls.push([definition, stamp]);
    },
    clearBrush() {
      engine.brushId = null;
      engine.definition = null;
    },
  };
  return engine;
}

const stamped: ToolBrush = {
  id: 'b1',
  name: 'Stamp',
  settings: { tipShape: 'image' },
  previewDataUrl: null,
  imageTextureDataUrl: 'data:image/png;base64,AAAA',
};

function deferred() {
  let resolve: () => void = () => undefined;
  let reject: (error: Error) => void = () => undefined;
  const promise = new Promise<void>((ok, fail) => {
    resolve = ok;
    reject = fail;
  });
  return { promise, resolve, reject, check: () => promise };
}

const flush = () => new Promise((resolve) => setTimeout(resolve, 0));

describe('pushing the selected brush', () => {
  it('clears the stamp first and sets it once decoded', async () => {
    const engine = fakeEngine();
    const decode = deferred();
    pushBrush(engine as unknown as SketchEngine, stamped, decode.check);
    expect(engine.brushId).toBe('b1');
    const definition = '{"tipShape":"image","rotateStamp90":false}';
    expect(engine.calls).toEqual([[definition, null]]);
    decode.resolve();
    await flush();
    expect(engine.calls[1]).toEqual([definition, stamped.imageTextureDataUrl]);
  });

  it('hands over a turned stamp without turning it again', async () => {
    const engine = fakeEngine();
    const turned = { ...stamped, settings: { tipShape: 'image', rotateStamp90: true } };
    pushBrush(engine as unknown as SketchEngine, turned, () => Promise.resolve());
    await flush();
    expect(engine.calls.map(([definition]) => JSON.parse(definition) as unknown)).toEqual([
      { tipShape: 'image', rotateStamp90: false },
      { tipShape: 'image', rotateStamp90: false },
    ]);
    const flat = { ...stamped, settings: { tipShape: 'flat', rotateStamp90: true } };
    pushBrush(engine as unknown as SketchEngine, flat, () => Promise.resolve());
    expect(JSON.parse(engine.calls[2]?.[0] ?? '{}')).toEqual(flat.settings);
  });

  it('drops a stamp decoded after the brush was deselected', async () => {
    const engine = fakeEngine();
    const decode = deferred();
    const cancel = pushBrush(engine as unknown as SketchEngine, stamped, decode.check);
    cancel();
    pushBrush(engine as unknown as SketchEngine, null, decode.check);
    decode.resolve();
    await flush();
    expect(engine.brushId).toBeNull();
    expect(engine.definition).toBeNull();
    expect(engine.calls).toHaveLength(1);
  });

  it('leaves the engine without a brush when none is selected', () => {
    const engine = fakeEngine();
    pushBrush(engine as unknown as SketchEngine, { ...stamped, settings: {} }, () =>
      Promise.resolve(),
    );
    expect(engine.definition).toBe('{}');
    pushBrush(engine as unknown as SketchEngine, null, () => Promise.resolve());
    expect(engine.brushId).toBeNull();
    expect(engine.definition).toBeNull();
  });

  it.each<[string, ToolBrush]>([
    ['a round tip', { ...stamped, settings: { tipShape: 'round' } }],
    ['an image tip without a picture', { ...stamped, imageTextureDataUrl: null }],
  ])('sets no stamp for %s', async (_name, brush) => {
    const engine = fakeEngine();
    pushBrush(engine as unknown as SketchEngine, brush, () => Promise.resolve());
    await flush();
    expect(engine.calls.map(([, stamp]) => stamp)).toEqual([null]);
  });

  it('keeps the plain tip when the picture cannot be decoded', async () => {
    const engine = fakeEngine();
    const decode = deferred();
    pushBrush(engine as unknown as SketchEngine, stamped, decode.check);
    decode.reject(new Error('bad picture'));
    await flush();
    expect(engine.calls).toHaveLength(1);
  });
});
