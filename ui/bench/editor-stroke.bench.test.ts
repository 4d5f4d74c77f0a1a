// A long soft stroke on a 4K sketch with 10 layers in Chromium: the editor screen (pointer events
// through its handlers into its engine) against the same stroke on an engine alone in the same
// page. Goal: the editor adds at most 20 % to the median frame.
import path from 'node:path';
import { build } from 'vite';
import { beforeAll, describe, it } from 'vitest';
import { makeTempDir } from '../e2e/harness';
import { openForSuite } from '../e2e/support/suite';
import { openBuiltPageTab } from '../e2e/support/tab';
import { HARDNESS, LAYERS, SIZE, type EditorBenchWindow } from './editor-page/benchSetup';
import type { StrokeCosts } from './editor-page/measure';

const uiDir = path.resolve(__dirname, '..');

async function buildEditorBenchPage(): Promise<string> {
  const outDir = makeTempDir('editor-bench');
  await build({
    configFile: path.join(uiDir, 'vite.config.ts'),
    root: path.join(uiDir, 'bench', 'editor-page'),
    logLevel: 'error',
    build: { outDir, emptyOutDir: true },
  });
  return outDir;
}

const format = (costs: StrokeCosts): string =>
  `first frame ${costs.firstFrame.toFixed(1)} ms, frame median ${costs.median.toFixed(1)} ms, ` +
  `p95 ${costs.p95.toFixed(1)} ms (${costs.frames} frames)`;

describe('editor stroke on a 4K sketch with 10 layers', () => {
  const tab = openForSuite(() =>
    openBuiltPageTab(buildEditorBenchPage, {
      viewport: { width: 1440, height: 1000 },
      beforeLoad: (page) =>
        page.on('pageerror', (error) => console.error(`page error: ${error.message}`)),
    }),
  );
  beforeAll(() => tab.page.locator('[data-testid="editor-screen"][data-ready="true"]').waitFor());

  it('60 px soft pen: editor against the engine alone', async () => {
    for (let i = 1; i < LAYERS; i++)
      await tab.page.getByRole('button', { name: 'Add layer' }).click();
    await tab.page
      .getByRole('button', { name: 'Hide layer' })
      .nth(LAYERS - 1)
      .waitFor();
    await tab.page.getByLabel('Brush size').fill(String(SIZE));
    await tab.page.getByLabel('Hardness').fill(String(HARDNESS));
    const editor = await tab.page.evaluate(() =>
      (window as unknown as EditorBenchWindow).quillmothEditorBench.measureEditor(),
    );
    const alone = await tab.page.evaluate(() =>
      (window as unknown as EditorBenchWindow).quillmothEditorBench.measureEngineAlone(),
    );
    const added = (editor.median / alone.median - 1) * 100;
    console.log(
      `editor stroke, 60 px soft pen, 4K, 10 layers:\n` +
        `  editor      ${format(editor)}\n` +
        `  engine alone ${format(alone)}\n` +
        `  the editor adds ${added.toFixed(1)} % to the median frame (goal <= 20 %), ` +
        `${(editor.firstFrame - alone.firstFrame).toFixed(1)} ms to the first frame`,
    );
  });
});
