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

  it('starts on the sign-in screen with its fonts and without errors', async () => {
    const page = await browser.newPage();
    const errors: string[] = [];
    page.on('pageerror', (error) => errors.push(error.message));

    await page.goto(server.url);
    await page.getByTestId('sign-in-screen').waitFor();
    await page.getByTestId('title-bar').waitFor();
    expect(await page.getByRole('heading').textContent()).toBe('Welcome back');
    const fonts = await page.evaluate(async () => {
      await document.fonts.ready;
      return ['16px "Geist Variable"', '16px kindergarten', '16px uicons-regular-rounded'].map(
        (font) => document.fonts.check(font),
      );
    });
    expect(fonts).toEqual([true, true, true]);
    // Outside the program the title bar is drawn but no update check is made.
    expect(await page.getByRole('dialog', { name: 'Desktop update available' }).count()).toBe(0);
    expect(errors).toEqual([]);
  });

  it('answers unknown paths with the page itself', async () => {
    const page = await browser.newPage();
    await page.goto(`${server.url}/library/some/deep/link`);
    await page.getByTestId('sign-in-screen').waitFor();
  });
});
