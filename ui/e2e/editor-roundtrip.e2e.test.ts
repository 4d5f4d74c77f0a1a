// A cloud sketch drawn in the editor with real pointer events, saved by auto-save to the real
// backend and reopened from the library shows the same picture and layers; a failed save leaves
// the stored row as it was and shows the server's error.
import fs from 'node:fs';
import path from 'node:path';
import { createClient, type SupabaseClientOptions } from '@supabase/supabase-js';
import ws from 'ws';
import type { Browser, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import {
  buildPage,
  launchChromium,
  serveDirectory,
  startBackend,
  type RunningBackend,
  type StaticServer,
} from './harness';

const EMAIL = 'roundtrip@example.com';
const PASSWORD = 'secret-password';
const PUBLISHABLE_KEY = (
  JSON.parse(fs.readFileSync(path.join(__dirname, '../../config/quillmoth.json'), 'utf8')) as {
    publishableKey: string;
  }
).publishableKey;

// Node 20 has no WebSocket; `ws` speaks the same interface.
const transport = ws as unknown as NonNullable<
  NonNullable<SupabaseClientOptions<'public'>['realtime']>['transport']
>;

/** The stored row, read as another client of the account would. */
async function storedContent(backendUrl: string): Promise<string | null> {
  const supabase = createClient(backendUrl, PUBLISHABLE_KEY, {
    auth: { persistSession: false, autoRefreshToken: false },
    realtime: { transport },
  });
  await supabase.auth.signInWithPassword({ email: EMAIL, password: PASSWORD });
  const { data, error } = await supabase.from('sketches').select('canvas_data');
  if (error) throw new Error(error.message);
  expect(data).toHaveLength(1);
  return (data?.[0] as { canvas_data: string | null } | undefined)?.canvas_data ?? null;
}

async function signUp(page: Page) {
  await page.getByRole('button', { name: 'Sign up', exact: true }).click();
  await page.getByLabel('Email').fill(EMAIL);
  await page.getByLabel('Password').fill(PASSWORD);
  await page.getByRole('button', { name: 'Create account' }).click();
  await page.getByTestId('library-screen').waitFor();
}

async function waitForEditor(page: Page) {
  await page.waitForSelector('[data-testid=editor-screen][data-ready=true]');
  await page.getByText('Opening sketch…').waitFor({ state: 'detached' });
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
function markedPixels(page: Page, png: Buffer): Promise<number> {
  return page.evaluate(async (base64) => {
    const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
    const bitmap = await createImageBitmap(new Blob([bytes], { type: 'image/png' }));
    const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
    const context = canvas.getContext('2d');
    if (!context) throw new Error('no 2D context');
    context.drawImage(bitmap, 0, 0);
    const { data } = context.getImageData(0, 0, bitmap.width, bitmap.height);
    let marked = 0;
    for (let i = 0; i < data.length; i += 4) {
      if ((data[i] ?? 255) < 200 || (data[i + 1] ?? 255) < 200 || (data[i + 2] ?? 255) < 200) {
        marked += 1;
      }
    }
    return marked;
  }, png.toString('base64'));
}

const layerNames = (page: Page) =>
  page
    .getByRole('list', { name: 'Layer list' })
    .getByRole('listitem')
    .evaluateAll((rows) => rows.map((row) => row.getAttribute('aria-label') ?? row.textContent));

describe('a cloud sketch round trip through the editor', () => {
  let backend: RunningBackend;
  let pageDir: string;
  let server: StaticServer;
  let browser: Browser;

  beforeAll(async () => {
    backend = await startBackend();
    pageDir = buildPage(backend.url, backend.url);
    server = await serveDirectory(pageDir);
    browser = await launchChromium();
  });

  afterAll(async () => {
    await browser?.close();
    await server?.close();
    await backend?.stop();
    if (pageDir) fs.rmSync(pageDir, { recursive: true, force: true });
  });

  it(
    'draws, layers, undoes, auto-saves and reopens the same picture',
    { timeout: 300_000 },
    async () => {
      const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
      await page.goto(server.url);
      await signUp(page);
      await page.getByRole('button', { name: 'Start sketching' }).click();
      const dialog = page.getByRole('dialog', { name: 'New sketch' });
      await dialog.getByRole('button', { name: /Custom/ }).click();
      await dialog.getByLabel('Width (px)').fill('400');
      await dialog.getByLabel('Height (px)').fill('300');
      await dialog.getByRole('button', { name: 'Continue' }).click();
      await dialog.getByRole('button', { name: /^Cloud/ }).click();
      await waitForEditor(page);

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
      const saved = await storedContent(backend.url);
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
      expect(await storedContent(backend.url)).toBe(saved);
      await page.unroute('**/rest/v1/sketches**');
      await page.getByRole('button', { name: 'Error' }).click();
      await page.getByRole('button', { name: 'Saved' }).waitFor();
      expect(await storedContent(backend.url)).not.toBe(saved);
      await page.close();
    },
  );
});
