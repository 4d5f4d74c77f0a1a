// A cloud sketch drawn in the editor with real pointer events, saved by auto-save to the real
// backend and reopened from the library shows the same picture and layers; a failed save leaves
// the stored row as it was and shows the server's error.
import fs from 'node:fs';
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { openChromium } from './harness';
import { openSignedUp, signInThroughClientLibrary } from './support/account';
import { serveApp } from './support/app';
import { createCloudSketch, waitForEditor } from './support/editor';
import { decodePngInPage } from './support/png';
import { openForSuite } from './support/suite';

const EMAIL = 'roundtrip@example.com';

/** The stored row, read as another client of the account would. */
async function storedContent(backendUrl: string): Promise<string | null> {
  const { supabase } = await signInThroughClientLibrary(backendUrl, EMAIL);
  const { data, error } = await supabase.from('sketches').select('canvas_data');
  if (error) throw new Error(error.message);
  expect(data).toHaveLength(1);
  return (data?.[0] as { canvas_data: string | null } | undefined)?.canvas_data ?? null;
}

/** A stroke from one canvas point to another, with real pointer events. */
async function stroke(page: Page, from: [number, number], to: [number, number]) {
  const box = await page.getByTestId('sketch-canvas').boundingBox();
  if (!box) throw new Error('the canvas is not shown');
  await page.mouse.move(box.x + from[0], box.y + from[1]);
  await page.mouse.down();
  await page.mouse.move(box.x + to[0], box.y + to[1], { steps: 20 });
  await page.mouse.up();
}

async function click(page: Page, at: [number, number]) {
  await stroke(page, at, at);
}

async function chooseColour(page: Page, hex: string) {
  await page.getByRole('button', { name: 'Main colour' }).click();
  await page.getByLabel('Hex colour').fill(hex);
  await page.getByRole('button', { name: 'Main colour' }).click();
}

/**
 * Waits until every edit so far is in a finished save. The edit marks the save button first, so
 * the wait cannot end on an earlier save.
 */
async function waitForAutoSave(page: Page) {
  await page.waitForSelector('[data-testid=save-button][data-unsaved=true]', { state: 'attached' });
  await page.waitForFunction(() => {
    const button = document.querySelector('[data-testid=save-button]');
    return (
      button?.getAttribute('data-unsaved') === 'false' &&
      button.getAttribute('data-status') !== 'saving'
    );
  });
  expect(await page.getByTestId('save-error').count()).toBe(0);
}

/** The PNG export, taken through the browser download the page falls back to. */
async function exportPng(page: Page): Promise<Buffer> {
  await page.getByRole('button', { name: 'More' }).click();
  const [download] = await Promise.all([
    page.waitForEvent('download'),
    page.getByRole('menuitem', { name: /^png/ }).click(),
  ]);
  const file = await download.path();
  expect(download.suggestedFilename()).toBe('Untitled sketch.png');
  return fs.readFileSync(file);
}

/** How many pixels of a PNG are far from white, decoded by the browser. */
async function markedPixels(page: Page, png: Buffer): Promise<number> {
  const data = await decodePngInPage(page, png);
  let marked = 0;
  for (let i = 0; i < data.length; i += 4) {
    if ((data[i] ?? 255) < 200 || (data[i + 1] ?? 255) < 200 || (data[i + 2] ?? 255) < 200) {
      marked += 1;
    }
  }
  return marked;
}

const layerNames = (page: Page) =>
  page
    .getByRole('list', { name: 'Layer list' })
    .getByRole('listitem')
    .evaluateAll((rows) => rows.map((row) => row.getAttribute('aria-label') ?? row.textContent));

describe('a cloud sketch round trip through the editor', () => {
  const app = openForSuite(() => serveApp({ webApiOnBackend: true }));
  const chromium = openForSuite(openChromium);

  it(
    'draws, layers, undoes, auto-saves and reopens the same picture',
    { timeout: 300_000 },
    async () => {
      const page = await openSignedUp(chromium.browser, app.url, EMAIL);
      await createCloudSketch(page, 400, 300);

      // Pen in black and red on the background, then a fill of the white around them in blue.
      await page.keyboard.press('n');
      await stroke(page, [30, 40], [370, 260]);
      await chooseColour(page, '#FF0000');
      await stroke(page, [30, 260], [370, 40]);
      await chooseColour(page, '#0000FF');
      await page.keyboard.press('f');
      await click(page, [200, 20]);
      // A new layer with a green pencil line, partly erased; a third layer moved under it.
      await page.getByRole('button', { name: 'Add layer' }).click();
      await chooseColour(page, '#00AA00');
      await page.keyboard.press('p');
      await stroke(page, [20, 150], [380, 150]);
      await page.keyboard.press('e');
      await stroke(page, [200, 100], [200, 200]);
      await page.getByRole('button', { name: 'Add layer' }).click();
      await page.keyboard.press('n');
      await stroke(page, [100, 280], [300, 280]);
      const rows = page.getByRole('list', { name: 'Layer list' }).getByRole('listitem');
      const before = await layerNames(page);
      await rows.nth(0).dragTo(rows.nth(1));
      await page.waitForFunction(
        (names) =>
          JSON.stringify(
            [...document.querySelectorAll('[aria-label="Layer list"] li')].map(
              (row) => row.getAttribute('aria-label') ?? row.textContent,
            ),
          ) !== names,
        JSON.stringify(before),
      );
      // Undo the reorder and the last stroke, redo the stroke.
      await page.keyboard.press('Control+z');
      await page.keyboard.press('Control+z');
      await page.keyboard.press('Control+y');
      await waitForAutoSave(page);

      const drawn = await exportPng(page);
      const drawnLayers = await layerNames(page);
      expect(drawnLayers).toHaveLength(3);
      expect(await markedPixels(page, drawn)).toBeGreaterThan(50_000);
      const saved = await storedContent(app.backend.url);
      expect(saved).toContain('"__v":1');

      // From the library again, after a reload.
      await page.reload();
      await page.getByTestId('sketch-card').first().click();
      await waitForEditor(page);
      expect(await layerNames(page)).toEqual(drawnLayers);
      const reopened = await exportPng(page);
      expect(reopened.equals(drawn)).toBe(true);

      // A failed save shows the server's words and leaves the stored row as it was.
      await page.route('**/rest/v1/sketches**', (route) =>
        route.request().method() === 'PATCH'
          ? route.fulfill({
              status: 500,
              contentType: 'application/json',
              body: JSON.stringify({
                code: 'XX000',
                details: null,
                hint: null,
                message: 'disk full',
              }),
            })
          : route.continue(),
      );
      await stroke(page, [50, 50], [350, 50]);
      await page.getByTestId('save-error').filter({ hasText: 'disk full' }).waitFor();
      expect(await page.getByTestId('save-button').textContent()).toBe('Error');
      expect(await storedContent(app.backend.url)).toBe(saved);
      await page.unroute('**/rest/v1/sketches**');
      await page.getByRole('button', { name: 'Error' }).click();
      await page.getByRole('button', { name: 'Saved' }).waitFor();
      expect(await storedContent(app.backend.url)).not.toBe(saved);
      await page.close();
    },
  );
});
