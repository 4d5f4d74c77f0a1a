// A liquify drag with real pointer events on the display canvas: stamps laid on animation frames
// change the layer, and the drag is one undo step.
import type { Page } from 'playwright-core';
import { beforeAll, describe, expect, it } from 'vitest';
import { openEngineTab, type EngineTestWindow } from './engine-fixtures';
import { openForSuite } from './support/suite';

const WIDTH = 300;
const HEIGHT = 200;

interface LiquifyProbe {
  historyDepth(): number;
  /** A copy of the background layer's pixels. */
  pixels(): number[];
  /** Resolves after two animation frames (so the stamp loop has stepped). */
  frames(): Promise<void>;
}

declare global {
  interface Window {
    liquifyTest?: LiquifyProbe;
  }
}

function prepareLiquifyPage(page: Page): Promise<void> {
  return page.evaluate(
    ({ width, height }) => {
      const testWindow = window as unknown as EngineTestWindow & Window;
      const { attachPointerInput } = testWindow.quillmothEngine;
      const { canvas, engine } = testWindow.quillmothPinnedEngine(width, height);
      // Vertical bars for the distortion to move.
      engine.tool = 'pen';
      engine.colorRgb = [20, 20, 160];
      engine.brushSize = 8;
      for (let x = 20; x < width; x += 20) {
        engine.beginStroke(x, 0, 1, 0, 'mouse');
        engine.addStrokePoints(new Float64Array([x, height, 1, 1]));
        engine.endStroke();
      }
      engine.setLiquifySettings({
        mode: 'push',
        size: 80,
        pressure: 0,
        distortion: 0,
        momentum: 0,
      });
      engine.setLiquifyMode(true, null);
      attachPointerInput(canvas, engine, () => 1);
      const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
      testWindow.liquifyTest = {
        historyDepth: () => engine.historyDepth,
        pixels: () => Array.from(engine.layerPixels('layer-1') ?? []),
        frames: async () => {
          await frame();
          await frame();
        },
      };
    },
    { width: WIDTH, height: HEIGHT },
  );
}

/** Calls one member of the page's probe. */
function probe<K extends keyof LiquifyProbe>(
  page: Page,
  name: K,
): Promise<Awaited<ReturnType<LiquifyProbe[K]>>> {
  return page.evaluate(async (key) => {
    const target = window.liquifyTest;
    if (!target) throw new Error('the liquify page is not prepared');
    return target[key]();
  }, name) as Promise<Awaited<ReturnType<LiquifyProbe[K]>>>;
}

describe('liquify in Chromium', () => {
  const tab = openForSuite(() => openEngineTab({ viewport: { width: 800, height: 600 } }));
  beforeAll(() => prepareLiquifyPage(tab.page));

  it('a drag with real pointer events distorts the layer on animation frames as one undo step', async () => {
    const depthBefore = await probe(tab.page, 'historyDepth');
    expect(depthBefore).toBeGreaterThan(0);
    const before = await probe(tab.page, 'pixels');
    await tab.page.mouse.move(60, 100);
    await tab.page.mouse.down();
    await tab.page.mouse.move(150, 110, { steps: 8 });
    await probe(tab.page, 'frames');
    await tab.page.mouse.move(230, 90, { steps: 8 });
    await probe(tab.page, 'frames');
    await tab.page.mouse.up();
    await probe(tab.page, 'frames');

    const after = await probe(tab.page, 'pixels');
    let changed = 0;
    after.forEach((value, i) => {
      if (value !== before[i]) changed++;
    });
    expect(changed).toBeGreaterThan(1000);
    expect(await probe(tab.page, 'historyDepth')).toBe(depthBefore + 1);
  });
});
