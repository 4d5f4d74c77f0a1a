// A liquify drag with real pointer events on the display canvas: stamps laid on animation frames
// change the layer, and the drag is one undo step.
import fs from 'node:fs';
import type { Browser, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { buildEngineTestPage, openEngineTestPage, type EngineTestWindow } from './engine-fixtures';
import { launchChromium, serveDirectory, type StaticServer } from './harness';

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
      const { createSketchEngine, attachPointerInput } = testWindow.quillmothEngine;
      const canvas = document.createElement('canvas');
      canvas.style.cssText = `position:fixed;left:0;top:0;width:${width}px;height:${height}px`;
      document.body.style.margin = '0';
      document.body.appendChild(canvas);
      const engine = createSketchEngine(testWindow.quillmothCore, {
        canvas,
        width,
        height,
        randomSeed: 1,
      });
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
  let pageDir: string;
  let server: StaticServer;
  let browser: Browser;
  let page: Page;

  beforeAll(async () => {
    pageDir = await buildEngineTestPage();
    server = await serveDirectory(pageDir);
    browser = await launchChromium();
    page = await browser.newPage({ viewport: { width: 800, height: 600 } });
    await openEngineTestPage(page, server.url);
    await prepareLiquifyPage(page);
  });

  afterAll(async () => {
    await browser?.close();
    await server?.close();
    if (pageDir) fs.rmSync(pageDir, { recursive: true, force: true });
  });

  it('a drag with real pointer events distorts the layer on animation frames as one undo step', async () => {
    const depthBefore = await probe(page, 'historyDepth');
    expect(depthBefore).toBeGreaterThan(0);
    const before = await probe(page, 'pixels');
    await page.mouse.move(60, 100);
    await page.mouse.down();
    await page.mouse.move(150, 110, { steps: 8 });
    await probe(page, 'frames');
    await page.mouse.move(230, 90, { steps: 8 });
    await probe(page, 'frames');
    await page.mouse.up();
    await probe(page, 'frames');

    const after = await probe(page, 'pixels');
    let changed = 0;
    after.forEach((value, i) => {
      if (value !== before[i]) changed++;
    });
    expect(changed).toBeGreaterThan(1000);
    expect(await probe(page, 'historyDepth')).toBe(depthBefore + 1);
  });
});
