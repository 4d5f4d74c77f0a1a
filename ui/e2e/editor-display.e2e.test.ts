// The editor's display canvas holds only the part of the document its area shows, drawn by the
// compositor at the view's zoom and scroll. What it shows must be the document's composite: the
// same pixels at 100 %, the texel under each pixel above, a box-filtered downscale below; after
// scrolling during and after a stroke no stale pixels remain; and the canvas sits exactly where
// the document's holder (with its grid and overlays) is seen.
import fs from 'node:fs';
import type { Locator, Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { openChromium } from './harness';
import { openSignedUp } from './support/account';
import { serveApp } from './support/app';
import { createCloudSketch } from './support/editor';
import { decodePngInPage } from './support/png';
import { openForSuite } from './support/suite';

const WIDTH = 600;
/** The text editor's box starts a little before its text (its padding). */
const TEXT_ALLOWANCE = 12;
const HEIGHT = 400;

interface Shown {
  zoom: number;
  /** The document's corner relative to the canvas, in CSS pixels. */
  originX: number;
  originY: number;
  width: number;
  height: number;
  pixels: number[];
}

async function exportedComposite(page: Page): Promise<number[]> {
  await page.getByRole('button', { name: 'More' }).click();
  const [download] = await Promise.all([
    page.waitForEvent('download'),
    page.getByRole('menuitem', { name: /^png/ }).click(),
  ]);
  return decodePngInPage(page, fs.readFileSync(await download.path()));
}

/** The canvas's pixels (the device pixel ratio is 1), and where the document is on it. */
async function shownCanvas(page: Page): Promise<Shown> {
  // Two frames: the view's composite is drawn before the next paint.
  await page.evaluate(
    () => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))),
  );
  const canvas = page.getByTestId('sketch-canvas');
  const layout = await canvas.evaluate((element) => {
    const box = element.getBoundingClientRect();
    const holder = element.closest('[data-canvas-holder]')?.getBoundingClientRect() ?? box;
    const zoom = Number(document.querySelector('[data-zoom]')?.getAttribute('data-zoom'));
    return { zoom, originX: holder.left - box.left, originY: holder.top - box.top };
  });
  // The drawing buffer itself (it is kept between frames): a screenshot would also hold the
  // save status and other chrome drawn over the canvas.
  const dataUrl = await canvas.evaluate((element) => (element as HTMLCanvasElement).toDataURL());
  const png = Buffer.from(dataUrl.slice(dataUrl.indexOf(',') + 1), 'base64');
  const pixels = await decodePngInPage(page, png);
  const size = await canvas.evaluate((element) => [element.clientWidth, element.clientHeight]);
  return { ...layout, width: size[0] ?? 0, height: size[1] ?? 0, pixels };
}

/**
 * The largest channel difference between the shown canvas and the document seen at its zoom:
 * the texel under each pixel's centre at 100 % and above, the mean of the texels a pixel covers
 * below.
 */
function largestDifference(shown: Shown, document: number[]): number {
  const footprint = Math.max(1, Math.round(1 / shown.zoom));
  let largest = 0;
  for (let y = 0; y < shown.height; y++) {
    for (let x = 0; x < shown.width; x++) {
      const u = (x + 0.5 - shown.originX) / shown.zoom;
      const v = (y + 0.5 - shown.originY) / shown.zoom;
      if (u < 0 || v < 0 || u >= WIDTH || v >= HEIGHT) continue;
      const x0 = Math.floor(u - (footprint - 1) / 2);
      const y0 = Math.floor(v - (footprint - 1) / 2);
      for (let c = 0; c < 3; c++) {
        let sum = 0;
        for (let j = 0; j < footprint; j++) {
          for (let i = 0; i < footprint; i++) {
            const tx = Math.min(WIDTH - 1, Math.max(0, x0 + i));
            const ty = Math.min(HEIGHT - 1, Math.max(0, y0 + j));
            sum += document[(ty * WIDTH + tx) * 4 + c] ?? 0;
          }
        }
        const expected = sum / (footprint * footprint);
        const actual = shown.pixels[(y * shown.width + x) * 4 + c] ?? 0;
        largest = Math.max(largest, Math.abs(actual - expected));
      }
    }
  }
  return largest;
}

/** Opens the zoom popover, sets the zoom with it and closes it (it would hide the canvas). */
async function zoomWith(page: Page, choose: (popover: Locator) => Promise<void>, zoom: number) {
  const toggle = page.getByRole('button', { name: /^Zoom \d+%$/ });
  await toggle.click();
  await choose(page.getByRole('dialog', { name: 'Zoom' }));
  await page.locator(`[data-zoom="${zoom}"]`).waitFor();
  await toggle.click();
  await page.getByRole('dialog', { name: 'Zoom' }).waitFor({ state: 'detached' });
}

const setZoom = (page: Page, preset: string) =>
  zoomWith(
    page,
    (popover) => popover.getByRole('button', { name: preset }).click(),
    Number.parseInt(preset, 10) / 100,
  );

/** A stroke between document points at the current zoom, with real pointer events. */
async function stroke(page: Page, points: [number, number][], during?: () => Promise<void>) {
  const at = async ([x, y]: [number, number]) => {
    const box = await page
      .getByTestId('canvas-holder')
      .evaluate((holder) => holder.getBoundingClientRect().toJSON() as DOMRect);
    const zoom = Number(await page.getByTestId('editor-screen').getAttribute('data-zoom'));
    return { x: box.left + x * zoom, y: box.top + y * zoom };
  };
  const [first, ...rest] = points;
  if (!first) return;
  const start = await at(first);
  await page.mouse.move(start.x, start.y);
  await page.mouse.down();
  for (const [index, point] of rest.entries()) {
    if (index === 1) await during?.();
    const next = await at(point);
    await page.mouse.move(next.x, next.y, { steps: 8 });
  }
  await page.mouse.up();
}

/** The canvas's box against the part of the holder the area shows, both in client pixels. */
async function canvasAgainstVisibleHolder(page: Page) {
  return page.getByTestId('canvas-area').evaluate((area) => {
    const areaBox = area.getBoundingClientRect();
    const holder = area.querySelector('[data-canvas-holder]')?.getBoundingClientRect();
    const canvas = area.querySelector('canvas')?.getBoundingClientRect();
    if (!holder || !canvas) return null;
    const left = Math.max(holder.left, areaBox.left);
    const top = Math.max(holder.top, areaBox.top);
    const right = Math.min(holder.right, areaBox.left + area.clientWidth);
    const bottom = Math.min(holder.bottom, areaBox.top + area.clientHeight);
    return [canvas.left - left, canvas.top - top, canvas.right - right, canvas.bottom - bottom].map(
      (difference) => Math.round(Math.abs(difference)),
    );
  });
}

/** A box in client pixels. */
interface Box {
  left: number;
  top: number;
  right: number;
  bottom: number;
}

/**
 * Where the canvas shows ink (pixels far from white), in client pixels: the picture as the
 * compositor drew it, whatever the overlays claim.
 */
async function inkOnCanvas(page: Page): Promise<Box | null> {
  const shown = await shownCanvas(page);
  const canvasBox = await page
    .getByTestId('sketch-canvas')
    .evaluate((element) => element.getBoundingClientRect().toJSON() as DOMRect);
  let box: Box | null = null;
  for (let y = 0; y < shown.height; y++) {
    for (let x = 0; x < shown.width; x++) {
      if ((shown.pixels[(y * shown.width + x) * 4] ?? 255) > 128) continue;
      const left = canvasBox.left + x;
      const top = canvasBox.top + y;
      box = box
        ? {
            left: Math.min(box.left, left),
            top: Math.min(box.top, top),
            right: Math.max(box.right, left + 1),
            bottom: Math.max(box.bottom, top + 1),
          }
        : { left, top, right: left + 1, bottom: top + 1 };
    }
  }
  return box;
}

const clientBox = (locator: Locator): Promise<Box> =>
  locator.evaluate((element) => {
    const r = element.getBoundingClientRect();
    return { left: r.left, top: r.top, right: r.right, bottom: r.bottom };
  });

/** The largest distance between the matching sides of two boxes. */
const sideDistance = (a: Box, b: Box): number =>
  Math.max(
    Math.abs(a.left - b.left),
    Math.abs(a.top - b.top),
    Math.abs(a.right - b.right),
    Math.abs(a.bottom - b.bottom),
  );

describe('the editor display at the view zoom', () => {
  const app = openForSuite(() => serveApp({ webApiOnBackend: true }));
  const chromium = openForSuite(openChromium);

  it('shows the document composite at 25, 50, 100 and 400 %, while and after scrolling', async () => {
    const page = await openSignedUp(chromium.browser, app.url, 'display@example.com');
    await page.setViewportSize({ width: 1300, height: 1000 });
    await createCloudSketch(page, WIDTH, HEIGHT);
    await page.getByLabel('Brush size').fill('40');
    await page.getByLabel('Hardness').fill('1');
    await stroke(page, [
      [40, 60],
      [300, 200],
      [560, 80],
    ]);
    await page.getByLabel('Brush size').fill('3');
    await stroke(page, [
      [20, 380],
      [580, 20],
    ]);
    let composite = await exportedComposite(page);

    for (const [preset, tolerance] of [
      ['100%', 1],
      ['50%', 3],
      ['25%', 3],
    ] as const) {
      await setZoom(page, preset);
      expect(await canvasAgainstVisibleHolder(page)).toEqual([0, 0, 0, 0]);
      expect(largestDifference(await shownCanvas(page), composite), preset).toBeLessThanOrEqual(
        tolerance,
      );
    }

    // 400 %, the slider's end, scrolled into the document.
    await zoomWith(page, (popover) => popover.getByLabel('Zoom level').fill('100'), 4);
    const area = page.getByTestId('canvas-area');
    await area.evaluate((element) => {
      element.scrollLeft = 137;
      element.scrollTop = 91;
    });
    expect(await canvasAgainstVisibleHolder(page)).toEqual([0, 0, 0, 0]);
    expect(largestDifference(await shownCanvas(page), composite)).toBeLessThanOrEqual(1);

    // A stroke scrolled in its middle, then a scroll after it: no stale pixels anywhere.
    await stroke(
      page,
      [
        [60, 60],
        [120, 110],
        [180, 80],
        [230, 150],
      ],
      () =>
        area.evaluate((element) => {
          element.scrollLeft += 40;
          element.scrollTop += 25;
        }),
    );
    composite = await exportedComposite(page);
    expect(largestDifference(await shownCanvas(page), composite)).toBeLessThanOrEqual(1);
    await area.evaluate((element) => {
      element.scrollLeft -= 90;
    });
    expect(largestDifference(await shownCanvas(page), composite)).toBeLessThanOrEqual(1);

    // A smaller window: the fit zoom, and the canvas still covers exactly the holder it shows.
    await page.setViewportSize({ width: 900, height: 600 });
    await page.waitForFunction(
      () => Number(document.querySelector('[data-zoom]')?.getAttribute('data-zoom')) < 1,
    );
    expect(await canvasAgainstVisibleHolder(page)).toEqual([0, 0, 0, 0]);
    await page.close();
    // Four exports and six whole-canvas comparisons on a shared machine.
  }, 240_000);
  it('keeps the grid, the transform box and the text editor on the picture at each zoom and after a resize', async () => {
    const page = await openSignedUp(chromium.browser, app.url, 'overlays@example.com');
    await page.setViewportSize({ width: 1300, height: 1000 });
    await createCloudSketch(page, WIDTH, HEIGHT);
    await page.getByRole('button', { name: 'More' }).click();
    await page.getByRole('menuitem', { name: 'Show grid' }).click();
    await page.keyboard.press('Escape');
    // A filled rectangle: its ink is exactly the box the transform box surrounds.
    await page.getByRole('button', { name: 'Shapes' }).click();
    await page.getByRole('menuitemradio', { name: 'Rectangle' }).click();
    await stroke(page, [
      [150, 100],
      [350, 260],
    ]);
    const transformBox = page.locator('[data-transform-box]');
    await transformBox.waitFor();
    await page.getByRole('button', { name: 'Fill shape' }).click();

    const expectAligned = async (when: string) => {
      const holder = await clientBox(page.getByTestId('canvas-holder'));
      expect(sideDistance(await clientBox(page.getByTestId('grid-overlay')), holder), when).toBe(0);
      const ink = await inkOnCanvas(page);
      expect(ink, when).not.toBeNull();
      // The box's border is drawn on the shape's edge: half a line of ink lies outside it.
      const zoom = Number(await page.getByTestId('editor-screen').getAttribute('data-zoom'));
      const allowance = Math.max(2, 3 * zoom);
      expect(sideDistance(await clientBox(transformBox), ink ?? holder), when).toBeLessThanOrEqual(
        allowance,
      );
    };
    await expectAligned('100 %');
    await setZoom(page, '50%');
    await expectAligned('50 %');
    await zoomWith(page, (popover) => popover.getByLabel('Zoom level').fill('100'), 4);
    await page.getByTestId('canvas-area').evaluate((element) => {
      element.scrollLeft = 420;
      element.scrollTop = 260;
    });
    await expectAligned('400 %, scrolled');

    await page.setViewportSize({ width: 900, height: 600 });
    await page.waitForFunction(
      () => Number(document.querySelector('[data-zoom]')?.getAttribute('data-zoom')) < 1,
    );
    await expectAligned('after a resize');

    // The text editor opens where the text tool was pressed, its text starting there (on a layer of pixels: only select
    // works on the shape's).
    await page.getByRole('button', { name: 'Add layer' }).click();
    await page.getByRole('button', { name: 'Text' }).click();
    await stroke(page, [[380, 240]]);
    const editor = page.getByRole('textbox', { name: 'Text' });
    await editor.waitFor();
    const holder = await clientBox(page.getByTestId('canvas-holder'));
    const zoom = Number(await page.getByTestId('editor-screen').getAttribute('data-zoom'));
    const opened = await clientBox(editor);
    expect(Math.abs(opened.left - (holder.left + 380 * zoom))).toBeLessThanOrEqual(TEXT_ALLOWANCE);
    // The line is set on the pressed point: the editor spans it from above to below.
    expect(opened.top).toBeLessThan(holder.top + 240 * zoom);
    expect(opened.bottom).toBeGreaterThan(holder.top + 240 * zoom);
    await page.keyboard.press('Escape');
    await page.keyboard.press('Escape');
    await editor.waitFor({ state: 'detached' });

    await page.close();
  }, 240_000);
});
