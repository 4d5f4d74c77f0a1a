// The brush creator's Result preview while a slider is dragged, in Chromium: one redraw (the
// preview settings resolved, the core's preview drawn and put on the canvas) against the core's
// renderBrushPreview alone on the same settings; the slider change before it is timed apart.
import { describe, it } from 'vitest';
import type { CreatorTestWindow } from '../e2e/pages/brush-creator/main';
import { serveComponentPage } from '../e2e/componentPage';
import { openReadyTab } from '../e2e/support/tab';
import { openChromium } from '../e2e/harness';
import { openWithCleanup } from '../e2e/support/cleanup';
import { openForSuite } from '../e2e/support/suite';
import type { Page } from 'playwright-core';

const STEPS = 200;

function openPage(): Promise<{ page: Page; close(): Promise<void> }> {
  return openWithCleanup(async (onClose) => {
    const site = await serveComponentPage('brush-creator');
    onClose(() => site.close());
    const chromium = await openChromium();
    onClose(() => chromium.close());
    return { page: await openReadyTab(chromium.browser, site.url) };
  });
}

describe('the Result preview redraw', () => {
  const tab = openForSuite(openPage);

  it('keeps up with a dragged slider', async () => {
    const result = await tab.page.evaluate(async (steps) => {
      const bench = (window as unknown as CreatorTestWindow).creatorBench;
      const core = await bench.core();
      const canvas = document.createElement('canvas');
      document.body.appendChild(canvas);
      const stats = (values: number[]) => {
        const sorted = [...values].sort((a, b) => a - b);
        const at = (q: number) =>
          sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))] ?? 0;
        return { median: at(0.5), p95: at(0.95) };
      };
      let definition = bench.mergeDefinition(core, {} as never, {});
      const changes: number[] = [];
      const redraws: number[] = [];
      const alone: number[] = [];
      for (let i = 0; i < steps; i += 1) {
        // The Jitter slider swept back and forth, one value per step.
        const jitter = Math.abs(((i * 3) % 200) - 100);
        const start = performance.now();
        definition = bench.mergeDefinition(core, definition, { jitter });
        const drawn = performance.now();
        bench.drawResultPreview(core, canvas, { definition, stamp: null, grain: null });
        redraws.push(performance.now() - drawn);
        changes.push(drawn - start);
        const settings = JSON.stringify(bench.resolvePreviewSettings(core, definition));
        const t = performance.now();
        core.brushRenderPreview(settings, null, null);
        alone.push(performance.now() - t);
      }
      return { change: stats(changes), redraw: stats(redraws), alone: stats(alone) };
    }, STEPS);
    const ratio = result.redraw.median / Math.max(result.alone.median, 1e-6);
    console.log(
      `creator Result preview redraw (default brush, ${STEPS} slider steps): median ${result.redraw.median.toFixed(2)} ms, p95 ${result.redraw.p95.toFixed(2)} ms; ` +
        `renderBrushPreview alone: median ${result.alone.median.toFixed(2)} ms, p95 ${result.alone.p95.toFixed(2)} ms; ` +
        `ratio ${ratio.toFixed(2)}× (goal ≤ 1.2×), one display frame is 16.7 ms; ` +
        `the slider change itself (merged and normalised by the core, at most one per input event): median ${result.change.median.toFixed(2)} ms`,
    );
  });
});
