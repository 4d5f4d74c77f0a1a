// The on-canvas controls over a real engine in Chromium: the transform box moved, resized and
// rotated with real pointer events (each release one history step), snapping with its guide,
// and the text editor's keys.
import type { Locator, Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import type { ShapeRecord } from '../engine/coreTypes';
import { serveComponentPage } from './componentPage';
import { openChromium } from './harness';
import { CANVAS_LEFT, CANVAS_TOP, ZOOM } from './pages/editor-overlays/layout';
import type { OverlayTestWindow } from './pages/editor-overlays/main';
import { openForSuite } from './support/suite';
import { openReadyTab } from './support/tab';

/** Runs `read` in the page with the harness (functions cross as source text). */
function inPage<T, A>(
  page: Page,
  read: (test: OverlayTestWindow['overlayTest'], arg: A) => T,
  arg: A,
) {
  return page.evaluate(
    ({ source, arg }) => {
      const test = (window as unknown as OverlayTestWindow).overlayTest;
      return (
        new Function('test', 'arg', `return (${source})(test, arg);`) as (
          t: typeof test,
          a: unknown,
        ) => unknown
      )(test, arg);
    },
    { source: read.toString(), arg },
  ) as Promise<T>;
}

const depth = (page: Page) => inPage(page, (test) => test.engine.historyDepth, null);

const shapeOf = (page: Page, id: string) =>
  inPage(
    page,
    (test, layerId) => test.engine.layers.find((l) => l.id === layerId)?.shape ?? null,
    id,
  );

async function centre(locator: Locator): Promise<{ x: number; y: number }> {
  const box = await locator.boundingBox();
  if (!box) throw new Error('not shown');
  return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
}

/** Presses at `from`, moves in steps to `to`, runs `during`, releases. */
async function drag(
  page: Page,
  from: { x: number; y: number },
  to: { x: number; y: number },
  during: () => Promise<void> = async () => undefined,
) {
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  await page.mouse.move(to.x, to.y, { steps: 5 });
  await during();
  await page.mouse.up();
}

const RECT: ShapeRecord = {
  type: 'rect',
  x1: 40,
  y1: 40,
  x2: 100,
  y2: 80,
  rotation: 0,
  color: 'rgb(20,40,160)',
  lineWidth: 2,
};

describe('the editor overlays', () => {
  const site = openForSuite(() => serveComponentPage('editor-overlays'));
  const chromium = openForSuite(openChromium);

  const open = () =>
    openReadyTab(chromium.browser, site.url, { viewport: { width: 1000, height: 700 } });

  async function openWithShape(shape: ShapeRecord = RECT): Promise<{ page: Page; id: string }> {
    const page = await open();
    const id = await inPage(page, (test, record) => test.engine.createShapeLayer(record), shape);
    if (!id) throw new Error('no shape layer');
    await page.locator('[data-transform-box]').waitFor();
    return { page, id };
  }

  it('moves a shape by its body, snapping to the canvas centre unless Shift is held', async () => {
    const { page, id } = await openWithShape();
    const box = page.locator('[data-transform-box]');
    const before = await depth(page);

    // At zoom 2, 154 screen pixels are 77 document pixels: the centre lands at 147, 3 from the
    // canvas centre line. With Shift it stays there.
    await page.keyboard.down('Shift');
    let start = await centre(box);
    await drag(page, start, { x: start.x + 154, y: start.y }, async () => {
      expect(await page.locator('[data-testid=snap-guides]').count()).toBe(0);
    });
    await page.keyboard.up('Shift');
    expect(await shapeOf(page, id)).toMatchObject({ x1: 117, x2: 177, y1: 40, y2: 80 });
    expect(await depth(page)).toBe(before + 1);

    // Without Shift a 2-pixel nudge snaps the centre onto x = 150 and shows the pink guide.
    start = await centre(box);
    await drag(page, start, { x: start.x + 4, y: start.y }, async () => {
      const guide = page.locator('[data-guide="vertical:canvas:150"]');
      expect(await guide.getAttribute('stroke')).toBe('#ec4899');
    });
    expect(await shapeOf(page, id)).toMatchObject({ x1: 120, x2: 180 });
    expect(await page.locator('[data-testid=snap-guides]').count()).toBe(0);
    expect(await depth(page)).toBe(before + 2);
  });

  it('resizes a shape: an edge moves freely, a corner with Shift keeps the proportions', async () => {
    const { page, id } = await openWithShape();
    const before = await depth(page);

    let from = await centre(page.locator('[data-handle="e"]'));
    await drag(page, from, { x: from.x + 40, y: from.y + 30 });
    expect(await shapeOf(page, id)).toMatchObject({ x1: 40, y1: 40, x2: 120, y2: 80 });
    expect(await depth(page)).toBe(before + 1);

    // 80 × 40: a 30-pixel pull to the right grows it by e = 30 · 80 / (80² + 40²) = 0.3.
    from = await centre(page.locator('[data-handle="se"]'));
    await page.keyboard.down('Shift');
    await drag(page, from, { x: from.x + 60, y: from.y });
    await page.keyboard.up('Shift');
    const shape = await shapeOf(page, id);
    expect(shape?.x2).toBeCloseTo(144, 6);
    expect(shape?.y2).toBeCloseTo(92, 6);
    expect(await depth(page)).toBe(before + 2);
  });

  it('rotates a shape with the knob and shows the angle while dragging', async () => {
    const { page, id } = await openWithShape();
    const before = await depth(page);
    const bodyCentre = await centre(page.locator('[data-transform-box]'));
    const knob = await centre(page.locator('[data-handle="rot"]'));
    expect(knob.y).toBeLessThan(bodyCentre.y);

    await drag(page, knob, { x: bodyCentre.x + 120, y: bodyCentre.y }, async () => {
      expect(await page.getByTestId('rotation-label').textContent()).toBe('90°');
    });
    expect((await shapeOf(page, id))?.rotation).toBe(90);
    expect(await page.getByTestId('rotation-label').count()).toBe(0);
    expect(await depth(page)).toBe(before + 1);

    // Straight left of the centre is 270.
    const again = await centre(page.locator('[data-handle="rot"]'));
    await drag(page, again, { x: bodyCentre.x - 120, y: bodyCentre.y + 1 });
    expect((await shapeOf(page, id))?.rotation).toBe(270);
    expect(await depth(page)).toBe(before + 2);
  });

  it('moves a floating marquee and records each release as one step', async () => {
    const page = await open();
    await inPage(
      page,
      (test) => {
        const engine = test.engine;
        engine.addLayer();
        engine.tool = 'pen';
        engine.colorRgb = [200, 30, 30];
        engine.brushSize = 12;
        engine.beginStroke(30, 30, 1, 0, 'mouse');
        engine.addStrokePoints(new Float64Array([50, 30, 1, 16]));
        engine.endStroke();
        engine.tool = 'select';
        return engine.createMarquee({ x1: 20, y1: 20, x2: 80, y2: 70 }, null) !== null;
      },
      null,
    );
    const box = page.locator('[data-transform-box][aria-label="Selection"]');
    await box.waitFor();
    const before = await depth(page);
    const start = await centre(box);
    // 30 document pixels right and 15 down (no line within reach of the box).
    await drag(page, start, { x: start.x + 60, y: start.y + 30 });
    const marquee = await inPage(page, (test) => test.engine.marquee, null);
    expect(marquee).toMatchObject({ x1: 50, y1: 35, x2: 110, y2: 85, rotation: 0 });
    expect(await depth(page)).toBe(before + 1);

    const knob = await centre(page.locator('[data-handle="rot"]'));
    const mid = await centre(box);
    await drag(page, knob, { x: mid.x, y: mid.y + 100 });
    expect((await inPage(page, (test) => test.engine.marquee, null))?.rotation).toBe(180);
    expect(await depth(page)).toBe(before + 2);
  });

  it('edits a text in place (Enter commits, Shift+Enter breaks the line, Escape restores) and resizes it by a corner', async () => {
    const page = await open();
    const before = await depth(page);
    const id = await inPage(
      page,
      (test) => {
        const layerId = test.engine.createTextLayer(60, 100, false, false);
        test.set({ editingText: { layerId, previousContent: '', caret: 'all' } });
        return layerId;
      },
      null,
    );
    const editor = page.getByRole('textbox', { name: 'Text' });
    await editor.waitFor();
    expect(await editor.evaluate((node) => node === document.activeElement)).toBe(true);
    expect(await editor.getAttribute('placeholder')).toBe('Type here…');
    await page.keyboard.type('Hello');
    await page.keyboard.press('Enter');
    await editor.waitFor({ state: 'detached' });
    const committed = await inPage(
      page,
      (test, layerId) => test.engine.layers.find((l) => l.id === layerId),
      id,
    );
    expect(committed?.text?.content).toBe('Hello');
    expect(committed?.name).toBe('Hello');
    // Creating the layer and typing into it are one step.
    expect(await depth(page)).toBe(before + 1);

    // Its box has corners only and keeps the proportions: pulling the bottom-right corner
    // halfway up the diagonal halves the font size and keeps the top-left corner.
    const bounds = await inPage(
      page,
      (test, layerId) => {
        test.engine.selectText(layerId);
        return test.engine.textBounds(layerId);
      },
      id,
    );
    if (!bounds) throw new Error('no text bounds');
    await page.locator('[data-transform-box][aria-label="Text"]').waitFor();
    expect(await page.locator('[data-handle]').count()).toBe(4);
    const corner = await centre(page.locator('[data-handle="se"]'));
    await drag(page, corner, {
      x: corner.x - (bounds.x2 - bounds.x1),
      y: corner.y - (bounds.y2 - bounds.y1),
    });
    const resized = await inPage(
      page,
      (test, layerId) => ({
        size: test.engine.layers.find((l) => l.id === layerId)?.text?.fontSize,
        bounds: test.engine.textBounds(layerId),
      }),
      id,
    );
    expect(resized.size).toBe(16);
    expect(resized.bounds?.x1).toBeCloseTo(bounds.x1, 6);
    expect(resized.bounds?.y1).toBeCloseTo(bounds.y1, 0);
    expect(await depth(page)).toBe(before + 2);

    await inPage(
      page,
      (test, layerId) => {
        test.engine.selectText(layerId);
        test.set({ editingText: { layerId, previousContent: 'Hello', caret: 'end' } });
      },
      id,
    );
    await editor.waitFor();
    await page.keyboard.type(' there');
    await page.keyboard.press('Shift+Enter');
    await page.keyboard.type('world');
    expect(await editor.inputValue()).toBe('Hello there\nworld');
    expect(await editor.getAttribute('rows')).toBe('2');
    await page.keyboard.press('Escape');
    await editor.waitFor({ state: 'detached' });
    const restored = await inPage(
      page,
      (test, layerId) => ({
        content: test.engine.layers.find((l) => l.id === layerId)?.text?.content,
        selected: test.engine.selectedTextLayerId,
      }),
      id,
    );
    expect(restored).toEqual({ content: 'Hello', selected: id });
    expect(await depth(page)).toBe(before + 2);

    // A press on the selected text's box without a drag opens the editor with the caret at the
    // end of the text.
    await page.locator('[data-transform-box][aria-label="Text"]').click();
    await editor.waitFor();
    expect(
      await editor.evaluate((node: HTMLTextAreaElement) => [
        node.selectionStart,
        node.selectionEnd,
      ]),
    ).toEqual([5, 5]);
    await page.keyboard.press('Escape');
    await editor.waitFor({ state: 'detached' });
    expect(await inPage(page, (test) => test.events, null)).toEqual([
      'editing:none',
      'editing:none',
      `editing:${id}`,
      'editing:none',
    ]);
  });

  it('previews the marquee and shape drags the engine reports, and moves the mirror axis', async () => {
    const page = await open();
    const at = (x: number, y: number) => ({ x: CANVAS_LEFT + x * ZOOM, y: CANVAS_TOP + y * ZOOM });
    await inPage(
      page,
      (test) => {
        test.engine.tool = 'select';
      },
      null,
    );
    await drag(page, at(20, 20), at(80, 60), async () => {
      const rect = page.locator('[data-testid=marquee-preview] rect');
      expect(await rect.getAttribute('width')).toBe(String(60 * ZOOM));
      expect(await rect.getAttribute('height')).toBe(String(40 * ZOOM));
      expect(await rect.getAttribute('stroke-dasharray')).toBe('5 5');
    });
    expect(await page.getByTestId('marquee-preview').count()).toBe(0);
    await page.locator('[data-transform-box][aria-label="Selection"]').waitFor();

    await inPage(
      page,
      (test) => {
        test.engine.commitMarquee();
        test.engine.tool = 'shape';
        test.set({ tool: 'shape' });
      },
      null,
    );
    await drag(page, at(100, 100), at(150, 140), async () => {
      expect(await page.getByTestId('shape-preview').count()).toBe(1);
    });
    expect(await page.getByTestId('shape-preview').count()).toBe(0);
    const shape = await inPage(page, (test) => test.engine.layers.at(-1)?.shape ?? null, null);
    expect(shape).toMatchObject({ type: 'rect', x1: 100, y1: 100, x2: 150, y2: 140 });

    await inPage(page, (test) => test.set({ mirrorMode: 'x', tool: 'pen' }), null);
    const handle = await centre(page.getByTestId('mirror-handle'));
    expect(handle.x).toBeCloseTo(at(150, 0).x, 0);
    // Pressed on the strip above the new shape's box.
    const from = { x: handle.x, y: at(0, 20).y };
    await drag(page, from, { x: from.x + 400, y: from.y + 30 });
    expect(await inPage(page, (test) => test.settings().mirrorOrigin, null)).toEqual({
      x: 300,
      y: 100,
    });
  });
});
