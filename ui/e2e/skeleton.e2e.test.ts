import fs from 'node:fs';
import type { Browser } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import {
  buildPage,
  launchChromium,
  serveDirectory,
  startBackend,
  type RunningBackend,
  type StaticServer,
} from './harness';

describe('the built page in Chromium', () => {
  let backend: RunningBackend;
  let pageDir: string;
  let server: StaticServer;
  let browser: Browser;

  beforeAll(async () => {
    backend = await startBackend();
    pageDir = buildPage(backend.url);
    server = await serveDirectory(pageDir);
    browser = await launchChromium();
  });

  afterAll(async () => {
    await browser?.close();
    await server?.close();
    await backend?.stop();
    if (pageDir) fs.rmSync(pageDir, { recursive: true, force: true });
  });

  it('loads the drawing core and reaches the backend', async () => {
    const page = await browser.newPage();
    const errors: string[] = [];
    page.on('pageerror', (error) => errors.push(error.message));

    await page.goto(server.url);
    await expect(page.getByTestId('title-bar').textContent()).resolves.toBe('Quillmoth');
    await page.getByTestId('placeholder-home').waitFor();

    expect(await page.getByTestId('core-status').textContent()).toBe('Drawing core 0.1.5');
    expect(await page.getByTestId('backend-status').textContent()).toBe(
      'Backend 0.1.5 is reachable',
    );
    expect(errors).toEqual([]);
  });

  it('answers unknown paths with the page itself', async () => {
    const page = await browser.newPage();
    await page.goto(`${server.url}/library/some/deep/link`);
    await page.getByTestId('placeholder-home').waitFor();
  });
});
