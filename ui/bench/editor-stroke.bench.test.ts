// A long soft stroke on a 4K sketch with 10 layers in Chromium: the editor screen (pointer events
// through its handlers into its engine) against the same stroke on an engine alone in the same
// page. Goal: the editor adds at most 20 % to the median frame.
import fs from 'node:fs';
import path from 'node:path';
import type { Browser, Page } from 'playwright-core';
import { build } from 'vite';
import { afterAll, beforeAll, describe, it } from 'vitest';
import { launchChromium, makeTempDir, serveDirectory, type StaticServer } from '../e2e/harness';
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
  let pageDir: string;
  let server: StaticServer;
  let browser: Browser;
  let page: Page;

  beforeAll(async () => {
    pageDir = await buildEditorBenchPage();
    server = await serveDirectory(pageDir);
    browser = await launchChromium();
    page = await browser.newPage({ viewport: { width: 1440, height: 1000 } });
    page.on('pageerror', (error) => console.error(`page error: ${error.message}`));
    await page.goto(server.url);
    await page.waitForSelector('body[data-ready="true"]', { state: 'attached' });
    await page.locator('[data-testid="editor-screen"][data-ready="true"]').waitFor();
  });

  afterAll(async () => {
    await browser?.close();
    await server?.close();
    if (pageDir) fs.rmSync(pageDir, { recursive: true, force: true });
  });

  it('60 px soft pen: editor against the engine alone', async () => {
    for (let i = 1; i < LAYERS; i++) await page.getByRole('button', { name: 'Add layer' }).click();
    await page
      .getByRole('button', { name: 'Hide layer' })
      .nth(LAYERS - 1)
      .waitFor();
    await page.getByLabel('Brush size').fill(String(SIZE));
    await page.getByLabel('Hardness').fill(String(HARDNESS));
    const editor = await page.evaluate(() =>
      (window as unknown as EditorBenchWindow).quillmothEditorBench.measureEditor(),
    );
    const alone = await page.evaluate(() =>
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
