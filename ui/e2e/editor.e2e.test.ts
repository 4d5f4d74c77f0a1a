// The editor screen in Chromium against the real backend: a new cloud sketch drawn with real
// pointer events, undo and redo from the keyboard, and wheel zoom about the pointer.
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { openChromium } from './harness';
import { openSignedUp } from './support/account';
import { serveApp } from './support/app';
import { createCloudSketch } from './support/editor';
import { decodePngInPage } from './support/png';
import { openForSuite } from './support/suite';

/** Grey levels (0 black .. 255 white) of the shown canvas at document points. */
async function shownGreys(page: Page, points: [number, number][]): Promise<number[]> {
  const canvas = page.getByTestId('sketch-canvas');
  const zoom = Number(await page.getByTestId('editor-screen').getAttribute('data-zoom'));
  const png = (await canvas.screenshot()).toString('base64');
  return page.evaluate(
    async ({ png, points, zoom }) => {
      const image = new Image();
      image.src = `data:image/png;base64,${png}`;
      await image.decode();
      const surface = new OffscreenCanvas(image.width, image.height);
      const context = surface.getContext('2d');
      if (!context) throw new Error('no 2D context');
      context.drawImage(image, 0, 0);
      return points.map(([x, y]) => {
        const [r = 0, g = 0, b = 0] = context.getImageData(
          Math.floor(x * zoom),
          Math.floor(y * zoom),
          1,
          1,
        ).data;
        return Math.round((r + g + b) / 3);
      });
    },
    { png, points, zoom },
  );
}

/**
 * The client position of a document point and the document point under a client position, from
 * the document's holder (the display canvas covers only the part the area shows).
 */
async function canvasBox(page: Page) {
  const box = await page.getByTestId('canvas-holder').boundingBox();
  const zoom = Number(await page.getByTestId('editor-screen').getAttribute('data-zoom'));
  if (!box) throw new Error('the canvas is not shown');
  return {
    zoom,
    client: (x: number, y: number) => ({ x: box.x + x * zoom, y: box.y + y * zoom }),
    document: (x: number, y: number) => ({ x: (x - box.x) / zoom, y: (y - box.y) / zoom }),
  };
}

/** A pen stroke from one document point to another with real pointer events. */
async function drawLine(page: Page, from: [number, number], to: [number, number], steps: number) {
  const view = await canvasBox(page);
  const start = view.client(...from);
  const end = view.client(...to);
  await page.mouse.move(start.x, start.y);
  await page.mouse.down();
  await page.mouse.move(end.x, end.y, { steps });
  await page.mouse.up();
}

describe('the editor screen against the real backend', () => {
  const app = openForSuite(() => serveApp({ webApiOnBackend: true }));
  const chromium = openForSuite(openChromium);

  it('draws with the pointer, undoes and redoes with the keys, zooms about the pointer', async () => {
    const page = await openSignedUp(chromium.browser, app.url, 'editor@example.com');
    await createCloudSketch(page, 800, 600);
    const view = await canvasBox(page);
    expect(view.zoom).toBe(1);

    await drawLine(page, [100, 100], [300, 100], 12);
    const probe: [number, number][] = [
      [200, 100],
      [200, 200],
    ];
    await expect.poll(() => shownGreys(page, probe)).toEqual([0, 255]);

    await page.keyboard.press('Control+z');
    await expect.poll(() => shownGreys(page, probe)).toEqual([255, 255]);
    await page.keyboard.press('Control+Shift+Z');
    await expect.poll(() => shownGreys(page, probe)).toEqual([0, 255]);
    await page.keyboard.press('Control+z');
    await page.keyboard.press('Control+y');
    await expect.poll(() => shownGreys(page, probe)).toEqual([0, 255]);

    // Wheel steps zoom by 1.1 each; once the canvas is larger than its area, the document
    // point under the pointer stays under it.
    const pointer = view.client(500, 350);
    await page.mouse.move(pointer.x, pointer.y);
    for (const expected of [1.1, 1.21, 1.331, 1.4641, 1.6105]) {
      const before = (await canvasBox(page)).document(pointer.x, pointer.y);
      await page.mouse.wheel(0, -100);
      await page.locator(`[data-testid="editor-screen"][data-zoom="${expected}"]`).waitFor();
      if (expected < 1.4) continue;
      const after = (await canvasBox(page)).document(pointer.x, pointer.y);
      expect(Math.abs(after.x - before.x)).toBeLessThan(1);
      expect(Math.abs(after.y - before.y)).toBeLessThan(1);
    }
    await page.close();
  });

  it('shares a cloud sketch through a public link that shows its export, until the link is reset', async () => {
    const page = await openSignedUp(chromium.browser, app.url, 'sharer@example.com');
    await page.context().grantPermissions(['clipboard-read', 'clipboard-write'], {
      origin: app.url,
    });
    await createCloudSketch(page, 120, 80);
    await drawLine(page, [20, 40], [100, 40], 8);

    const openShare = async () => {
      await page.getByRole('button', { name: 'More' }).click();
      await page.getByRole('menuitem', { name: 'Share' }).click();
      const dialog = page.getByRole('dialog', { name: 'Share sketch' });
      await dialog.getByTestId('share-url').waitFor();
      return dialog;
    };
    const dialog = await openShare();
    expect(await dialog.textContent()).toContain(
      'Share “Untitled sketch” with a public view-only link.',
    );
    const url = (await dialog.getByTestId('share-url').textContent()) ?? '';
    expect(url).toMatch(new RegExp(`^${app.backend.url}/view/[0-9a-f]{32}$`));
    await dialog.getByRole('button', { name: 'Copy link' }).click();
    await dialog.getByRole('button', { name: 'Copied!' }).waitFor();
    expect(await page.evaluate(() => navigator.clipboard.readText())).toBe(url);
    expect(
      await dialog
        .getByRole('button', { name: /^Share on / })
        .evaluateAll((nodes) => nodes.map((node) => node.getAttribute('aria-label'))),
    ).toEqual([
      'Share on X',
      'Share on Facebook',
      'Share on LinkedIn',
      'Share on Reddit',
      'Share on WhatsApp',
      'Share on Email',
    ]);

    // Anyone with the link sees what the editor exports.
    const visitor = await chromium.browser.newPage();
    expect((await visitor.goto(url))?.status()).toBe(200);
    const shown = await visitor.request.get(`${url}/image`);
    const picture = await decodePngInPage(page, await shown.body());
    await dialog.getByRole('button', { name: 'Close' }).click();
    await page.getByRole('button', { name: 'More' }).click();
    const download = page.waitForEvent('download');
    await page.getByRole('menuitem', { name: /^png/ }).click();
    const exported = await (await download).createReadStream();
    const chunks: Buffer[] = [];
    for await (const chunk of exported) chunks.push(chunk as Buffer);
    expect(picture).toEqual(await decodePngInPage(page, Buffer.concat(chunks)));

    // Opening again keeps the link and counts the visit; a reset replaces it.
    const again = await openShare();
    expect(await again.getByTestId('share-url').textContent()).toBe(url);
    expect(await again.getByTestId('share-views').textContent()).toBe('Viewed 1 time');
    await again.getByRole('button', { name: 'Reset link' }).click();
    await again.getByRole('button', { name: 'Reset', exact: true }).click();
    await page.waitForFunction(
      (old) => document.querySelector('[data-testid=share-url]')?.textContent !== old,
      url,
    );
    expect((await visitor.goto(url))?.status()).toBe(404);
    const fresh = (await again.getByTestId('share-url').textContent()) ?? '';
    expect((await visitor.goto(fresh))?.status()).toBe(200);
    await visitor.close();
    await page.close();
  });
});
