// A bare page that exposes the engine adapter to the tests, built with Vite against the current
// core.wasm, and the type of what it exposes.
import path from 'node:path';
import type { Page } from 'playwright-core';
import type { CoreModule } from '../engine/coreTypes';
import { repoRoot } from './harness';
import type { pinnedDisplayEngine } from './support/pinnedEngine';
import { buildScriptPage } from './support/scriptPage';
import { openBuiltPageTab, type OpenTab, type TabOptions } from './support/tab';

export type EngineAdapter = typeof import('../engine/index');

/** The window of the test page: the adapter, one loaded core, and engines on a pinned canvas. */
export interface EngineTestWindow {
  quillmothEngine: EngineAdapter;
  quillmothCore: CoreModule;
  quillmothPinnedEngine(width: number, height: number): ReturnType<typeof pinnedDisplayEngine>;
}

const entry = `import * as adapter from ${JSON.stringify(path.join(repoRoot, 'ui', 'engine', 'index.ts'))};
import { pinnedDisplayEngine } from ${JSON.stringify(path.join(repoRoot, 'ui', 'e2e', 'support', 'pinnedEngine.ts'))};
window.quillmothEngine = adapter;
window.quillmothCore = await adapter.loadCore();
window.quillmothPinnedEngine = (width, height) =>
  pinnedDisplayEngine(window.quillmothCore, width, height);
document.body.dataset.ready = 'true';
`;

/** Builds the test page into a fresh folder and returns that folder. */
function buildEngineTestPage(): Promise<string> {
  return buildScriptPage('engine-page', entry);
}

/** The test page served and ready in a tab of a Chromium of its own. */
export function openEngineTab(options: TabOptions = {}): Promise<OpenTab> {
  return openBuiltPageTab(buildEngineTestPage, options);
}

export const WIDTH = 90;
export const HEIGHT = 60;

type Rgba = [number, number, number, number];
/** A rectangle of paint: x, y, width, height and straight RGBA. */
export type PaintRect = [number, number, number, number, Rgba];

/** A layer of stored content, with its pixels described by rectangles of paint. */
export interface StackLayer {
  id: string;
  visible: boolean;
  opacity: number;
  isBackground: boolean;
  isReference: boolean;
  /** Reference layers: the rectangle (x, y, width, height) their 4 × 4 image is drawn into. */
  placement: [number, number, number, number] | null;
  paint: PaintRect[];
}

export function stackLayer(
  id: string,
  fields: Partial<Omit<StackLayer, 'id' | 'paint'>>,
  paint: PaintRect[],
): StackLayer {
  return {
    id,
    visible: true,
    opacity: 100,
    isBackground: false,
    isReference: false,
    placement: null,
    ...fields,
    paint,
  };
}

/** Changes made through the engine after loading, on both engines alike. */
export interface StackChanges {
  hide?: string[];
  show?: string[];
  opacity?: [string, number][];
}

export interface RenderedStack {
  /** What the WebGL2 compositor drew, read back (premultiplied RGBA). */
  gpu: number[];
  /** What the CPU compositor drew for the same document. */
  cpu: number[];
  /** The display canvas as the page shows it (straight RGBA). */
  canvas: number[];
}

/**
 * Loads the same stored stack into an engine on a display canvas and into a CPU engine, applies
 * the changes to both, waits for their frames and reads back what each shows.
 */
export function renderStack(
  page: Page,
  layers: StackLayer[],
  changes: StackChanges = {},
): Promise<RenderedStack> {
  return page.evaluate(
    async ({ layers, changes, width, height }) => {
      const testWindow = window as unknown as EngineTestWindow;
      const { createSketchEngine } = testWindow.quillmothEngine;
      const core = testWindow.quillmothCore;

      const pngDataUrl = async (w: number, h: number, paint: PaintRect[]) => {
        const canvas = new OffscreenCanvas(w, h);
        const context = canvas.getContext('2d');
        if (!context) throw new Error('no 2D context');
        const image = context.createImageData(w, h);
        for (const [left, top, rw, rh, rgba] of paint) {
          for (let y = top; y < top + rh; y++) {
            for (let x = left; x < left + rw; x++) image.data.set(rgba, (y * w + x) * 4);
          }
        }
        context.putImageData(image, 0, 0);
        const bytes = new Uint8Array(await (await canvas.convertToBlob()).arrayBuffer());
        return `data:image/png;base64,${btoa(Array.from(bytes, (b) => String.fromCharCode(b)).join(''))}`;
      };

      const stored = await Promise.all(
        layers.map(async (layer) => {
          const base = {
            id: layer.id,
            name: layer.id,
            visible: layer.visible,
            opacity: layer.opacity,
            isBackground: layer.isBackground,
            isReference: layer.isReference,
          };
          if (layer.placement) {
            const [x, y, w, h] = layer.placement;
            const dataUrl = await pngDataUrl(4, 4, layer.paint);
            return {
              ...base,
              referenceImage: { dataUrl, x, y, width: w, height: h },
              isText: false,
              isShape: false,
              data: await pngDataUrl(width, height, []),
            };
          }
          return {
            ...base,
            isText: false,
            isShape: false,
            data: await pngDataUrl(width, height, layer.paint),
          };
        }),
      );
      const content = JSON.stringify({ __v: 1, layers: stored });

      const canvas = document.createElement('canvas');
      document.body.append(canvas);
      const gpu = createSketchEngine(core, { canvas, width, height, randomSeed: 1 });
      const cpu = createSketchEngine(core, { canvas: null, width, height, randomSeed: 1 });
      try {
        for (const engine of [gpu, cpu]) {
          await engine.loadDocument(content);
          for (const id of [...(changes.hide ?? []), ...(changes.show ?? [])]) {
            engine.toggleLayerVisibility(id);
          }
          for (const [id, value] of changes.opacity ?? []) engine.setLayerOpacity(id, value);
        }
        await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
        const copy = new OffscreenCanvas(width, height);
        const context = copy.getContext('2d');
        if (!context) throw new Error('no 2D context');
        context.drawImage(canvas, 0, 0);
        return {
          gpu: Array.from(gpu.readDisplayPixels() ?? []),
          cpu: Array.from(cpu.readDisplayPixels() ?? []),
          canvas: Array.from(context.getImageData(0, 0, width, height).data),
        };
      } finally {
        gpu.destroy();
        cpu.destroy();
        canvas.remove();
      }
    },
    { layers, changes, width: WIDTH, height: HEIGHT },
  );
}
