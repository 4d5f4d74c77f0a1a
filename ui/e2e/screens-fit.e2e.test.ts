// What the screens keep in view, in Chromium against the real backend: the fitted paper, the
// text tool's editor and the control bars in the canvas area, and dialogs in a small window.
import type { Locator, Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { openChromium } from './harness';
import { openSignedUp } from './support/account';
import { serveApp } from './support/app';
import { createCloudSketch } from './support/editor';
import { openForSuite } from './support/suite';

const PNG_1X1 =
  'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==';

interface Box {
  x: number;
  y: number;
  width: number;
  height: number;
}

async function boxOf(locator: Locator): Promise<Box> {
  const box = await locator.boundingBox();
  if (!box) throw new Error('not shown');
  return box;
}

/** Whether `inner` lies wholly inside `outer` (half a pixel of rounding allowed). */
function inside(inner: Box, outer: Box): boolean {
  return (
    inner.x >= outer.x - 0.5 &&
    inner.y >= outer.y - 0.5 &&
    inner.x + inner.width <= outer.x + outer.width + 0.5 &&
    inner.y + inner.height <= outer.y + outer.height + 0.5
  );
}

/** The part of the canvas area the user sees, without scroll bars. */
const visibleArea = (page: Page): Promise<Box> =>
  page.getByTestId('canvas-area').evaluate((area) => {
    const box = area.getBoundingClientRect();
    return { x: box.left, y: box.top, width: area.clientWidth, height: area.clientHeight };
  });

/** The client position of a document point of the shown canvas. */
async function clientPoint(page: Page, x: number, y: number) {
  const canvas = await boxOf(page.getByTestId('sketch-canvas'));
  const zoom = Number(await page.getByTestId('editor-screen').getAttribute('data-zoom'));
  return { x: canvas.x + x * zoom, y: canvas.y + y * zoom };
}

const controlBar = (page: Page) => page.getByRole('toolbar', { name: 'Selection controls' });

describe('the screens in the window they have', () => {
  const app = openForSuite(() => serveApp({ webApiOnBackend: true }));
  const chromium = openForSuite(openChromium);

  it('fits the whole paper into the canvas area at every window size', async () => {
    const page = await openSignedUp(chromium.browser, app.url, 'fit@example.com');
    await page.setViewportSize({ width: 1440, height: 900 });
    await createCloudSketch(page, 1000, 1000);
    for (const [width, height] of [
      [1440, 900],
      [960, 600],
      [1440, 900],
    ] as const) {
      await page.setViewportSize({ width, height });
      // Whole, and no smaller than it must be: the height (the tighter side) is all used.
      await expect
        .poll(async () => {
          const paper = await boxOf(page.getByTestId('canvas-holder'));
          const area = await visibleArea(page);
          return inside(paper, area) && paper.height > area.height - 2;
        })
        .toBe(true);
    }
    await page.close();
  });

  it('takes typing at once with the text tool and keeps control bars inside the canvas area', async () => {
    const page = await openSignedUp(chromium.browser, app.url, 'text@example.com');
    // Wider than the area: the paper meets the area's left and right edges.
    await createCloudSketch(page, 2400, 1000);
    const area = await visibleArea(page);
    const tools = page.getByRole('navigation', { name: 'Tools' });

    await tools.getByRole('button', { name: 'Text' }).click();
    const start = await clientPoint(page, 8, 300);
    await page.mouse.click(start.x, start.y);
    const editor = page.getByRole('textbox', { name: 'Text' });
    await editor.waitFor();
    // The whole placeholder shows in the empty box.
    expect(await editor.evaluate((element) => element.scrollWidth <= element.clientWidth)).toBe(
      true,
    );
    await page.keyboard.type('Harbour lights');
    expect(await editor.inputValue()).toBe('Harbour lights');

    // The bar hangs 8 pixels under the box and stays inside the area at its left edge.
    const box = await boxOf(editor);
    const bar = await boxOf(controlBar(page));
    expect(bar.y - (box.y + box.height)).toBeCloseTo(8, 0);
    expect(inside(bar, area)).toBe(true);
    await page.keyboard.press('Enter');
    await page.getByRole('listitem', { name: 'Harbour lights' }).waitFor();

    // A shape at the right edge keeps its whole bar, Delete included, inside the area.
    await tools.getByRole('button', { name: 'Shapes' }).click();
    await page.getByRole('menuitemradio', { name: 'Rectangle' }).click();
    const from = await clientPoint(page, 2300, 400);
    const to = await clientPoint(page, 2396, 480);
    await page.mouse.move(from.x, from.y);
    await page.mouse.down();
    await page.mouse.move(to.x, to.y, { steps: 5 });
    await page.mouse.up();
    await controlBar(page).waitFor();
    expect(inside(await boxOf(controlBar(page)), area)).toBe(true);
    expect(
      inside(await boxOf(controlBar(page).getByRole('button', { name: 'Delete' })), area),
    ).toBe(true);
    await page.close();
  });

  it('lets dialogs scroll inside a 960 × 600 window and keeps Settings at one height', async () => {
    const page = await openSignedUp(chromium.browser, app.url, 'dialogs@example.com');
    await page.setViewportSize({ width: 960, height: 600 });
    const window = { x: 0, y: 0, width: 960, height: 600 };
    const titleBar = await boxOf(page.getByTestId('title-bar'));

    await page.getByRole('button', { name: 'Start sketching' }).click();
    const dialog = page.getByRole('dialog', { name: 'New sketch' });
    await dialog.getByRole('button', { name: /Custom/ }).click();
    await page.getByTestId('reference-file').setInputFiles({
      name: 'ref.png',
      mimeType: 'image/png',
      buffer: Buffer.from(PNG_1X1, 'base64'),
    });
    await dialog.getByAltText('Reference preview').waitFor();
    const shown = await boxOf(dialog);
    expect(inside(shown, window)).toBe(true);
    expect(shown.y).toBeGreaterThanOrEqual(titleBar.y + titleBar.height);
    expect(await dialog.evaluate((element) => element.scrollHeight > element.clientHeight)).toBe(
      true,
    );
    // Its own scrolling brings "Continue" into view.
    await dialog.getByRole('button', { name: 'Continue' }).click();
    await dialog.getByText('Where should it live?').waitFor();
    // Escape steps back, then closes.
    await page.keyboard.press('Escape');
    await dialog.getByText('Choose a canvas size to get started.').waitFor();
    await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached' });

    await page.getByRole('button', { name: 'User menu' }).click();
    await page.getByRole('menuitem', { name: 'Settings' }).click();
    const settings = page.getByRole('dialog', { name: 'Settings' });
    const heights: number[] = [];
    for (const tab of ['Profile', 'Preferences', 'Danger zone', 'Profile']) {
      await settings.getByRole('tab', { name: tab }).click();
      const box = await boxOf(settings);
      expect(inside(box, window)).toBe(true);
      heights.push(Math.round(box.y), Math.round(box.height));
    }
    expect(new Set(heights.filter((_, i) => i % 2 === 0)).size).toBe(1);
    expect(new Set(heights.filter((_, i) => i % 2 === 1)).size).toBe(1);
    await page.close();
  });
});
