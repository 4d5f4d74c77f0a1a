// The brush creator in Chromium against the real backend: a brush with a TIFF stamp and an
// auto-repeated grain photo, tried on the test canvas with real pointer events, saved, listed by
// the editor's brush list without a reload, drawn the same as the native command line draws its
// saved definition, edited and saved again; and the refusals of unusable pictures.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import type { CreatorTestWindow } from './pages/brush-creator/main';
import { serveComponentPage } from './componentPage';
import { binDir, makeTempDir, openChromium, startBackend } from './harness';
import { openWithCleanup } from './support/cleanup';
import { openForSuite } from './support/suite';
import { tiffFile } from './support/tiffFixture';

interface CreatorPage {
  page: Page;
  close(): Promise<void>;
}

function openCreator(): Promise<CreatorPage> {
  return openWithCleanup(async (onClose) => {
    const backend = await startBackend();
    onClose(() => backend.stop());
    const site = await serveComponentPage('brush-creator');
    onClose(() => site.close());
    const chromium = await openChromium();
    onClose(() => chromium.close());
    const page = await chromium.browser.newPage({ viewport: { width: 1280, height: 900 } });
    await page.addInitScript((backendUrl) => {
      Object.assign(globalThis, { __QUILLMOTH_RUNTIME_SETTINGS__: { backendUrl } });
    }, backend.url);
    await page.goto(`${site.url}/?email=creator@example.com`);
    await page.waitForSelector('body[data-ready="true"]', { state: 'attached' });
    await page.getByText('Brush Creator', { exact: true }).first().waitFor();
    return { page };
  });
}

/** A small PNG made by the browser: a grey gradient. */
function grainPng(page: Page): Promise<number[]> {
  return page.evaluate(async () => {
    const canvas = new OffscreenCanvas(16, 16);
    const context = canvas.getContext('2d');
    if (!context) throw new Error('no 2D context');
    const gradient = context.createLinearGradient(0, 0, 16, 16);
    gradient.addColorStop(0, '#202020');
    gradient.addColorStop(1, '#e0e0e0');
    context.fillStyle = gradient;
    context.fillRect(0, 0, 16, 16);
    const blob = await canvas.convertToBlob({ type: 'image/png' });
    return Array.from(new Uint8Array(await blob.arrayBuffer()));
  });
}

/** A PNG header claiming 20000 × 10 pixels. */
function oversizedPng(): Buffer {
  const bytes = Buffer.alloc(33);
  bytes.writeUInt32BE(0x89504e47, 0);
  bytes.writeUInt32BE(0x0d0a1a0a, 4);
  bytes.writeUInt32BE(13, 8);
  bytes.write('IHDR', 12, 'latin1');
  bytes.writeUInt32BE(20000, 16);
  bytes.writeUInt32BE(10, 20);
  return bytes;
}

/** How many pixels of the test canvas are darker than the white ground. */
function inkedPixels(page: Page): Promise<number> {
  return page.getByTestId('test-canvas').evaluate((element) => {
    const canvas = element as HTMLCanvasElement;
    const data = canvas.getContext('2d')?.getImageData(0, 0, canvas.width, canvas.height).data;
    let count = 0;
    for (let i = 0; data && i < data.length; i += 4) if ((data[i] ?? 255) < 200) count += 1;
    return count;
  });
}

/** How many pixels of the test canvas are inked in red: green drawn down, red kept up. */
function redPixels(page: Page): Promise<number> {
  return page.getByTestId('test-canvas').evaluate((element) => {
    const canvas = element as HTMLCanvasElement;
    const data = canvas.getContext('2d')?.getImageData(0, 0, canvas.width, canvas.height).data;
    let count = 0;
    for (let i = 0; data && i < data.length; i += 4) {
      if ((data[i] ?? 0) > 200 && (data[i + 1] ?? 255) < 150) count += 1;
    }
    return count;
  });
}

const file = (name: string, bytes: Buffer | number[], mimeType = 'application/octet-stream') => ({
  name,
  mimeType,
  buffer: Buffer.from(bytes),
});

describe('the brush creator against the real backend', () => {
  const creator = openForSuite(openCreator);

  it('refuses a file that is no picture and one too large to decode', async () => {
    const { page } = creator;
    await page.getByRole('button', { name: 'Shape', exact: true }).click();
    const stamp = page.getByTestId('stamp-file');
    await stamp.setInputFiles(file('notes.txt', Buffer.from('hello')));
    await expect
      .poll(() => page.getByRole('alert').textContent())
      .toBe('Use a PNG, JPG, or TIF stamp image.');
    await stamp.setInputFiles(file('huge.png', oversizedPng(), 'image/png'));
    await expect.poll(() => page.getByRole('alert').textContent()).toContain('too large');
    // The grain photo's failures show in the Shape section's import-error line.
    await page.getByRole('button', { name: 'Grain', exact: true }).click();
    await page.getByTestId('grain-file').setInputFiles(file('notes.gif', Buffer.from('GIF89a')));
    await page.getByRole('button', { name: 'Shape', exact: true }).click();
    await expect
      .poll(() => page.getByRole('alert').textContent())
      .toBe('Use a PNG, JPG, or TIF photo.');
  });

  it('makes, tests, saves and edits a brush that draws as the command line draws it', async () => {
    const { page } = creator;
    const work = makeTempDir('creator');
    const tiff = Buffer.from(tiffFile());
    fs.writeFileSync(path.join(work, 'leaf.tif'), tiff);

    // A TIFF stamp: turned a quarter, spacing 120 from 0.
    await page.getByRole('button', { name: 'Shape', exact: true }).click();
    await page.getByTestId('stamp-file').setInputFiles(file('leaf.tif', tiff, 'image/tiff'));
    await page.getByText('leaf.tif', { exact: true }).waitFor();
    expect(await page.getByRole('alert').count()).toBe(0);
    await page.getByRole('button', { name: 'Stroke path' }).click();
    await expect
      .poll(() => page.locator('[data-slider="Spacing"]').textContent())
      .toContain('120%');

    // A grain photo, tiled with Auto-repeat.
    await page.getByRole('button', { name: 'Grain', exact: true }).click();
    await page
      .getByTestId('grain-file')
      .setInputFiles(file('paper.png', await grainPng(page), 'image/png'));
    await page.getByRole('button', { name: 'Auto-repeat' }).click();
    const tiles = page.getByRole('dialog', { name: 'Auto-repeat' });
    await tiles.getByText('Tiling “paper.png”').waitFor();
    await tiles.getByLabel('Border overlap').fill('80');
    await tiles.getByRole('status').waitFor({ state: 'detached' });
    await tiles.getByRole('button', { name: 'Done' }).click();

    // Real pointer events on the test canvas.
    const box = await page.getByTestId('test-canvas').boundingBox();
    if (!box) throw new Error('the test canvas is not shown');
    await page.mouse.move(box.x + 30, box.y + 60);
    await page.mouse.down();
    await page.mouse.move(box.x + box.width - 40, box.y + 150, { steps: 15 });
    await page.mouse.up();
    await expect.poll(() => inkedPixels(page)).toBeGreaterThan(50);
    expect(await redPixels(page)).toBe(0);

    // A new stroke colour draws the strokes already on the canvas again in it.
    await page.getByRole('button', { name: 'Stroke color' }).click();
    await page.getByLabel('Hex colour').fill('#FF0000');
    await expect.poll(() => redPixels(page)).toBeGreaterThan(50);
    await page.mouse.click(5, 5);
    await page.getByRole('dialog', { name: 'Colour picker' }).waitFor({ state: 'detached' });

    // Saving: the name is required; then the editor's list shows it without a reload.
    await page.getByRole('button', { name: 'About this brush' }).click();
    await page.getByLabel('Brush name').fill('   ');
    await page.getByRole('button', { name: 'Save brush' }).click();
    await page.getByText('Give your brush a name before saving.').waitFor();
    await page.getByLabel('Brush name').fill('Leaf ink');
    await page.getByRole('button', { name: 'Save brush' }).click();
    await page
      .getByText('"Leaf ink" saved to Your brushes. Use it in the sketch editor.')
      .waitFor();
    await page.getByTestId('editor-brushes').getByText('Leaf ink').waitFor();
    expect(await inkedPixels(page)).toBe(0);
    const saved = await page.evaluate(() =>
      (window as unknown as CreatorTestWindow).creatorTest
        .brushes()
        .find((b) => b.name === 'Leaf ink'),
    );
    if (!saved) throw new Error('the saved brush is not listed');
    expect(saved.settings).toMatchObject({ tipShape: 'image', rotateStamp90: true, spacing: 120 });
    expect(saved.previewDataUrl).toMatch(/^data:image\/png;base64,/);

    // The saved definition draws the same in the page's engine and on the command line.
    const record = { ...saved.settings, size: 24, opacity: 100, hardness: 100, color: '#224466' };
    const points = Array.from({ length: 30 }, (_, i) => ({
      x: 20 + i * 6,
      y: 50 + Math.round(20 * Math.sin(i / 4) * 100) / 100,
      pressure: 1,
      time: i * 10,
    }));
    fs.writeFileSync(path.join(work, 'def.json'), JSON.stringify(record));
    fs.writeFileSync(path.join(work, 'points.json'), JSON.stringify(points));
    execFileSync(path.join(binDir, 'quillmoth-cli'), [
      'brush-stroke',
      path.join(work, 'def.json'),
      '--points',
      path.join(work, 'points.json'),
      '--width',
      '220',
      '--height',
      '100',
      '--seed',
      '99',
      '--stamp',
      path.join(work, 'leaf.tif'),
      '-o',
      path.join(work, 'native.png'),
    ]);
    const pagePng = await page.evaluate(
      ({ settings, points: list, stamp }) =>
        (window as unknown as CreatorTestWindow).creatorTest.strokePng(
          settings,
          list,
          220,
          100,
          99,
          stamp,
        ),
      {
        settings: JSON.stringify(record),
        points: JSON.stringify(points),
        stamp: saved.imageTextureDataUrl,
      },
    );
    expect(Buffer.from(pagePng).equals(fs.readFileSync(path.join(work, 'native.png')))).toBe(true);

    // Editing: the stored stamp comes back, a change is saved and the list follows it.
    await page.evaluate(
      (id) => (window as unknown as CreatorTestWindow).creatorTest.edit(id),
      saved.id,
    );
    await page.getByRole('heading', { name: 'Edit brush' }).waitFor();
    await page.getByRole('button', { name: 'Shape', exact: true }).click();
    await page.getByText('Saved stamp image').waitFor();
    await page.getByRole('button', { name: 'Stroke path' }).click();
    await page.getByLabel('Jitter').fill('40');
    await page.getByRole('button', { name: 'About this brush' }).click();
    await page.getByRole('button', { name: 'Update brush' }).click();
    await page.getByText('"Leaf ink" updated in Your brushes.').waitFor();
    await page.getByRole('heading', { name: 'Brush Creator' }).waitFor();
    await expect
      .poll(() =>
        page.evaluate(
          () =>
            (window as unknown as CreatorTestWindow).creatorTest
              .brushes()
              .find((b) => b.name === 'Leaf ink')?.settings['jitter'],
        ),
      )
      .toBe(40);
    fs.rmSync(work, { recursive: true, force: true });
  });
});
