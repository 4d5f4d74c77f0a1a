import { describe, expect, it } from 'vitest';
import type { SketchEngine } from '../../../engine';
import { pushBrush, type ToolBrush } from './brushPush';

interface FakeEngine {
  brushId: string | null;
  destroyed: boolean;
  calls: [string, string | null][];
  setBrush(definition: string, stamp: string | null): void;
}

function fakeEngine(): FakeEngine {
  const engine: FakeEngine = {
    brushId: null,
    destroyed: false,
    calls: [],
    setBrush(definition, stamp) {
      engine.calls.push([definition, stamp]);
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
    expect(engine.calls).toEqual([['{"tipShape":"image"}', null]]);
    decode.resolve();
    await flush();
    expect(engine.calls[1]).toEqual(['{"tipShape":"image"}', stamped.imageTextureDataUrl]);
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
    expect(engine.calls).toHaveLength(1);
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
