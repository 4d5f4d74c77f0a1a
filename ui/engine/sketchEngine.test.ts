import { beforeAll, describe, expect, it } from 'vitest';
import type { CoreModule } from './coreTypes';
import type { DecodedImage } from './imageDecoder';
import { createSketchEngine, type SketchEngine } from './sketchEngine';
import { FakeTiming } from './testing/fakeTiming';
import { loadCoreInNode } from './testing/nodeCore';

// The engine with the CPU compositor, from the real core.wasm, on ports driven by the test.
const GIF_URL = 'data:image/gif;base64,R0lGODlhAQABAAAAACw=';
const FAILED_IMAGE = 'Failed to load image';

let core: CoreModule;
beforeAll(async () => {
  core = await loadCoreInNode();
});

function makeEngine(decodeImage?: (dataUrl: string) => Promise<DecodedImage>) {
  const timing = new FakeTiming();
  const decoded: string[] = [];
  const engine = createSketchEngine(core, {
    canvas: null,
    width: 8,
    height: 4,
    randomSeed: 7,
    timing,
    decodeImage: (dataUrl) => {
      decoded.push(dataUrl);
      return decodeImage ? decodeImage(dataUrl) : Promise.reject(new Error('cannot decode'));
    },
  });
  return { engine, timing, decoded };
}

const firstPixel = (engine: SketchEngine) =>
  Array.from(engine.readDisplayPixels()?.slice(0, 4) ?? []);

describe('the page engine on the CPU compositor', () => {
  it('shows a new document at the end of the step that made it', () => {
    const { engine, timing } = makeEngine();
    expect(firstPixel(engine)).toEqual([0, 0, 0, 0]);
    timing.endOfStep();
    expect(firstPixel(engine)).toEqual([255, 255, 255, 255]);
    engine.destroy();
  });

  it('composites at the end of the step that asked, then once more at the next frame', () => {
    const { engine, timing } = makeEngine();
    timing.endOfStep();
    timing.displayFrame();
    expect(firstPixel(engine)).toEqual([255, 255, 255, 255]);

    engine.toggleLayerVisibility('layer-1');
    engine.addLayer();
    engine.requestRender();
    expect(timing.microtasks).toHaveLength(1);
    expect(firstPixel(engine)).toEqual([255, 255, 255, 255]);

    timing.endOfStep();
    expect(firstPixel(engine)).toEqual([0, 0, 0, 0]);
    expect(timing.frames.size).toBe(1);
    timing.displayFrame();
    expect(timing.frames.size).toBe(0);
    engine.destroy();
  });

  it('reads and writes the engine fields and calls the change callbacks', () => {
    const { engine } = makeEngine();
    const calls: string[] = [];
    engine.onLayersChanged = () => calls.push('layers');
    engine.onDirty = () => calls.push('dirty');
    engine.tool = 'eraser';
    engine.colorRgb = [1, 2, 3];
    engine.brushId = 'brush-9';

    engine.addLayer();
    const added = engine.activeLayerId;
    engine.setLayerOpacity(added, 49.6);

    expect([engine.tool, engine.colorRgb, engine.brushId]).toEqual([
      'eraser',
      [1, 2, 3],
      'brush-9',
    ]);
    expect(engine.addLayer).toBe(engine.addLayer);
    expect(engine.layers.map((layer) => [layer.name, layer.opacity])).toEqual([
      ['Background', 100],
      ['Layer 1', 50],
    ]);
    expect(calls).toContain('layers');
    expect(calls).toContain('dirty');
    engine.destroy();
  });

  it('turns the asynchronous operations into promises', async () => {
    const { engine } = makeEngine();
    engine.addLayer();
    engine.renameLayer(engine.activeLayerId, 'Ink');
    const content = await engine.serializeDocument();
    expect(content.startsWith('{"__v":1,"layers":[')).toBe(true);

    const { engine: copy } = makeEngine();
    await copy.loadDocument(content);
    expect(copy.layers.map((layer) => layer.name)).toEqual(['Background', 'Ink']);

    const png = await copy.exportBlob('png');
    expect(Array.from(png?.slice(0, 4) ?? [])).toEqual([0x89, 0x50, 0x4e, 0x47]);
    engine.destroy();
    copy.destroy();
  });

  it('decodes images the core cannot read through the page, and reports a failed decode', async () => {
    const image = {
      width: 2,
      height: 1,
      rgba: new Uint8ClampedArray([9, 8, 7, 255, 9, 8, 7, 255]),
    };
    const { engine, decoded } = makeEngine(async () => image);
    await engine.addReference({ imageDataUrl: GIF_URL, imageWidth: 2, imageHeight: 1 });
    expect(decoded).toEqual([GIF_URL]);
    expect(engine.layers.map((layer) => layer.isReference)).toEqual([true, false]);
    expect(Array.from(engine.layerPixels(engine.layers[0]?.id ?? '')?.slice(0, 4) ?? [])).toEqual([
      9, 8, 7, 255,
    ]);

    const { engine: failing } = makeEngine();
    await expect(
      failing.addReference({ imageDataUrl: GIF_URL, imageWidth: 1, imageHeight: 1 }),
    ).rejects.toThrow(FAILED_IMAGE);
    expect(failing.layers).toHaveLength(1);
    engine.destroy();
    failing.destroy();
  });

  it('never hands a PNG the core refused to the page decoder', async () => {
    // A 1 × 1 PNG whose image data chunk has a wrong CRC.
    const damaged =
      'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAAC0lEQVR4nGNgAAIAAAUAAXpeqz4AAAAASUVORK5CYII=';
    const { engine, decoded } = makeEngine(async () => ({
      width: 1,
      height: 1,
      rgba: new Uint8ClampedArray([1, 2, 3, 255]),
    }));
    await expect(
      engine.addReference({ imageDataUrl: damaged, imageWidth: 1, imageHeight: 1 }),
    ).rejects.toThrow(FAILED_IMAGE);
    expect(decoded).toEqual([]);
    engine.destroy();
  });

  it('refuses a document beyond the largest size before making anything', () => {
    expect(() =>
      createSketchEngine(core, { canvas: null, width: core.maxDocumentSide + 1, height: 1 }),
    ).toThrow('This sketch is too large to open: width and height can be at most 8192 pixels.');
    expect(core.maxImagePixels).toBe(8192 * 8192);
  });

  it('is destroyed once, and nothing reaches it afterwards', async () => {
    let answer: (image: DecodedImage) => void = () => {};
    const { engine, timing } = makeEngine(
      () => new Promise<DecodedImage>((resolve) => (answer = resolve)),
    );
    let outcome = 'pending';
    void engine.addReference({ imageDataUrl: GIF_URL, imageWidth: 1, imageHeight: 1 }).then(
      () => (outcome = 'resolved'),
      () => (outcome = 'rejected'),
    );
    engine.toggleLayerVisibility('layer-1');

    engine.destroy();
    engine.destroy();
    expect(engine.destroyed).toBe(true);
    timing.endOfStep();
    timing.displayFrame();
    answer({ width: 1, height: 1, rgba: new Uint8ClampedArray(4) });
    await new Promise((resolve) => setTimeout(resolve, 0));
    // The answer is dropped: an operation cut short by destroy never settles.
    expect(outcome).toBe('pending');
  });
});
