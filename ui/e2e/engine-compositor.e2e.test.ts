import { describe, expect, it } from 'vitest';
import {
  openEngineTab,
  renderStack,
  stackLayer,
  HEIGHT,
  WIDTH,
  type EngineTestWindow,
  type StackLayer,
} from './engine-fixtures';
import { openForSuite } from './support/suite';

const FAILED_CONTEXT = 'WebGL2 is not available — GPU canvas cannot start.';

// A stack with every case the compositor must get right: a painted background, a layer at 50 %,
// a hidden layer, a layer at opacity 0 (only stored content can hold one), semi-transparent paint.
const background = stackLayer('layer-1', { isBackground: true }, [
  [0, 0, 30, 60, [20, 40, 160, 255]],
  [10, 40, 60, 20, [200, 100, 0, 100]],
]);
const half = stackLayer('layer-half', { opacity: 50 }, [
  [30, 0, 30, 30, [0, 0, 0, 255]],
  [30, 30, 60, 30, [255, 0, 255, 64]],
]);
const hidden = stackLayer('layer-hidden', { visible: false }, [[0, 0, 90, 60, [255, 0, 0, 255]]]);
const zero = stackLayer('layer-zero', { opacity: 0 }, [[0, 0, 90, 60, [0, 255, 0, 255]]]);
const top = stackLayer('layer-top', { opacity: 73 }, [
  [0, 0, 15, 10, [0, 200, 200, 255]],
  [15, 0, 15, 10, [0, 200, 200, 191]],
  [30, 0, 15, 10, [0, 200, 200, 128]],
  [45, 0, 15, 10, [0, 200, 200, 64]],
  [60, 0, 15, 10, [0, 200, 200, 1]],
  [89, 59, 1, 1, [255, 255, 0, 255]],
]);
const reference = stackLayer('layer-ref', { isReference: true, placement: [50, 35, 40, 25] }, [
  [0, 0, 4, 4, [90, 200, 30, 255]],
]);

/** Where no visible layer has paint. */
const EMPTY_SPOT = { x: 75, y: 20 };
/** Where only the opaque black of the 50 % layer lies over the (unpainted) background. */
const HALF_BLACK_SPOT = { x: 40, y: 10 };

interface Case {
  name: string;
  layers: StackLayer[];
  paper: boolean;
}

const cases: Case[] = [
  { name: 'with paper', layers: [background, half, hidden, zero, top], paper: true },
  {
    name: 'without paper (background hidden)',
    layers: [{ ...background, visible: false }, half, hidden, zero, top],
    paper: false,
  },
  {
    name: 'without paper (background at opacity 0)',
    layers: [{ ...background, opacity: 0 }, half, hidden, zero, top],
    paper: false,
  },
  {
    name: 'with paper from a visible reference layer under a hidden background',
    layers: [reference, { ...background, visible: false }, half, hidden, zero, top],
    paper: true,
  },
];

function pixelAt(pixels: number[], { x, y }: { x: number; y: number }): number[] {
  const offset = (y * WIDTH + x) * 4;
  return pixels.slice(offset, offset + 4);
}

/**
 * The largest difference of one channel between two pictures. A GPU may round a blend result that
 * lies exactly halfway between two byte values either way, so the two compositors can differ by 1.
 */
function maxChannelDifference(a: number[], b: number[]): number {
  expect(a.length).toBe(b.length);
  return a.reduce((max, value, index) => Math.max(max, Math.abs(value - (b[index] ?? 0))), 0);
}

function alphaValues(pixels: number[]): Set<number> {
  return new Set(pixels.filter((_, index) => index % 4 === 3));
}

describe('the WebGL2 compositor in Chromium', () => {
  const pageErrors: string[] = [];
  const tab = openForSuite(() =>
    openEngineTab({
      beforeLoad: (page) => page.on('pageerror', (error) => pageErrors.push(error.message)),
    }),
  );

  it('runs on a real WebGL2 context with the attributes the compositor asks for', async () => {
    const context = await tab.page.evaluate(async () => {
      const testWindow = window as unknown as EngineTestWindow;
      const { createSketchEngine } = testWindow.quillmothEngine;
      const canvas = document.createElement('canvas');
      document.body.append(canvas);
      const engine = createSketchEngine(testWindow.quillmothCore, {
        canvas,
        width: 33,
        height: 17,
      });
      const gl = canvas.getContext('webgl2');
      const result = {
        isWebGL2: gl instanceof WebGL2RenderingContext,
        attributes: gl?.getContextAttributes() ?? null,
        size: [canvas.width, canvas.height],
      };
      engine.destroy();
      canvas.remove();
      return result;
    });
    expect(context.isWebGL2).toBe(true);
    expect(context.attributes).toMatchObject({
      alpha: true,
      antialias: false,
      premultipliedAlpha: true,
      preserveDrawingBuffer: true,
    });
    expect(context.size).toEqual([33, 17]);
  });

  it.each(cases)('shows the CPU composite $name', async ({ layers, paper }) => {
    const shown = await renderStack(tab.page, layers);
    const withoutSkipped = await renderStack(
      tab.page,
      layers.filter((layer) => layer !== hidden && layer !== zero),
    );

    expect(shown.gpu).toHaveLength(WIDTH * HEIGHT * 4);
    expect(maxChannelDifference(shown.gpu, shown.cpu)).toBeLessThanOrEqual(1);
    // Hidden layers and layers at opacity 0 are not drawn at all.
    expect(shown.gpu).toEqual(withoutSkipped.gpu);
    // The canvas on the page shows what the compositor drew.
    if (paper) expect(shown.canvas).toEqual(shown.gpu);

    const grey = pixelAt(shown.gpu, HALF_BLACK_SPOT);
    if (paper) {
      expect(alphaValues(shown.gpu)).toEqual(new Set([255]));
      expect(pixelAt(shown.gpu, EMPTY_SPOT)).toEqual([255, 255, 255, 255]);
      expect([127, 128]).toContain(grey[0]);
      expect(grey).toEqual([grey[0], grey[0], grey[0], 255]);
    } else {
      expect(pixelAt(shown.gpu, EMPTY_SPOT)).toEqual([0, 0, 0, 0]);
      expect(grey.slice(0, 3)).toEqual([0, 0, 0]);
      expect([127, 128]).toContain(grey[3]);
    }
  });

  it('follows changes of visibility and opacity made after loading', async () => {
    const changed = await renderStack(tab.page, [background, half, hidden, zero, top], {
      hide: ['layer-1'],
      show: ['layer-hidden'],
      opacity: [['layer-top', 50]],
    });
    expect(maxChannelDifference(changed.gpu, changed.cpu)).toBeLessThanOrEqual(1);
    expect(pixelAt(changed.gpu, EMPTY_SPOT)).toEqual([255, 0, 0, 255]);
  });

  describe('without a WebGL2 context', () => {
    it.each([
      ['on a canvas that already has a 2D context', 'taken'],
      ['in a browser that gives no WebGL2 context', 'refused'],
      ['on a canvas whose WebGL2 context is already lost', 'lost'],
    ] as const)('fails to start %s', async (_, how) => {
      pageErrors.length = 0;
      const message = await tab.page.evaluate(async (way) => {
        const testWindow = window as unknown as EngineTestWindow;
        const { createSketchEngine } = testWindow.quillmothEngine;
        const core = testWindow.quillmothCore;
        const canvas = document.createElement('canvas');
        document.body.append(canvas);
        const original = HTMLCanvasElement.prototype.getContext;
        if (way === 'taken') canvas.getContext('2d');
        else if (way === 'lost') {
          const lost = canvas.getContext('webgl2');
          lost?.getExtension('WEBGL_lose_context')?.loseContext();
          if (!lost?.isContextLost()) return 'the context could not be lost';
        } else {
          HTMLCanvasElement.prototype.getContext = function (
            this: HTMLCanvasElement,
            type: string,
            options?: unknown,
          ) {
            return type === 'webgl2' ? null : original.call(this, type, options);
          } as typeof original;
        }
        try {
          createSketchEngine(core, { canvas, width: 20, height: 20 });
          return 'started';
        } catch (error) {
          return error instanceof Error ? error.message : `not an Error: ${String(error)}`;
        } finally {
          HTMLCanvasElement.prototype.getContext = original;
          // Whatever the half-made engine asked for must not run into a missing engine.
          await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve)));
          canvas.remove();
        }
      }, how);
      expect(message).toBe(FAILED_CONTEXT);
      expect(pageErrors).toEqual([]);
    });
  });
});
