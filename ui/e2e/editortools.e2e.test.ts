// The tool column and the layer panel on a page with a real engine: what the controls do must
// reach the engine's tool fields and layer stack.
import type { Page } from 'playwright-core';
import { beforeAll, describe, expect, it } from 'vitest';
import type { LayerInfo } from '../engine/coreTypes';
import { serveComponentPage } from './componentPage';
import { openChromium } from './harness';
import { openForSuite } from './support/suite';
import { openReadyTab } from './support/tab';

/** A small PNG file made by the browser's own encoder. */
async function pngFile(page: Page): Promise<Buffer> {
  const dataUrl = await page.evaluate(() => {
    const canvas = document.createElement('canvas');
    canvas.width = 4;
    canvas.height = 3;
    const context = canvas.getContext('2d');
    if (context) context.fillRect(0, 0, 2, 2);
    return canvas.toDataURL('image/png');
  });
  return Buffer.from(dataUrl.slice(dataUrl.indexOf(',') + 1), 'base64');
}

const TEXT_DOCUMENT = JSON.stringify({
  __v: 1,
  layers: [
    { id: 'layer-1', name: 'Background', visible: true, opacity: 100, isBackground: true },
    { id: 'paint', name: 'Paint', visible: true, opacity: 100, isBackground: false },
    {
      id: 'words',
      name: 'Words',
      visible: true,
      opacity: 100,
      isBackground: false,
      isText: true,
      text: { content: 'hi', x: 10, y: 40, fontSize: 20, color: 'rgb(0,0,0)' },
    },
  ],
});

interface EngineTools {
  tool: string;
  colorRgb: number[];
  brushSize: number;
  opacity: number;
  hardness: number;
  brushId: string | null;
  selectionMode: string;
  shapeType: string;
  penPathMode: boolean;
  liquifyMode: boolean;
}

const engineTools = (page: Page): Promise<EngineTools> =>
  page.evaluate(() => {
    const engine = window.harnessEngine;
    if (!engine) throw new Error('no engine');
    return {
      tool: engine.tool,
      colorRgb: [...engine.colorRgb],
      brushSize: engine.brushSize,
      opacity: engine.opacity,
      hardness: engine.hardness,
      brushId: engine.brushId,
      selectionMode: engine.selectionMode,
      shapeType: engine.shapeType,
      penPathMode: engine.penPathMode,
      liquifyMode: engine.liquifyMode,
    };
  });

const engineLayers = (
  page: Page,
): Promise<Pick<LayerInfo, 'id' | 'name' | 'visible' | 'opacity' | 'isReference'>[]> =>
  page.evaluate(() =>
    (window.harnessEngine?.layers ?? []).map(({ id, name, visible, opacity, isReference }) => ({
      id,
      name,
      visible,
      opacity,
      isReference,
    })),
  );

describe('tool column and layer panel', () => {
  const site = openForSuite(() => serveComponentPage('editortools'));
  const chromium = openForSuite(openChromium);
  let page: Page;

  const openHarness = (query = '') =>
    openReadyTab(chromium.browser, `${site.url}/${query}`, {
      viewport: { width: 1100, height: 1000 },
    });

  beforeAll(async () => {
    page = await openHarness();
  });

  it('sets the chosen tool and its values on the engine', async () => {
    expect(await engineTools(page)).toMatchObject({
      tool: 'pen',
      colorRgb: [0, 0, 0],
      brushSize: 6,
      opacity: 1,
      hardness: 100,
    });
    const tools = page.getByRole('navigation', { name: 'Tools' });

    await tools.getByLabel('Brush size').fill('40');
    await tools.getByLabel('Opacity').fill('55');
    expect(await engineTools(page)).toMatchObject({ brushSize: 40, opacity: 0.55 });

    // While the size slider is held, the bubble shows the brush at the page's zoom of 2.
    const size = tools.getByLabel('Brush size');
    const box = await size.boundingBox();
    if (!box) throw new Error('no size slider');
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await page.mouse.down();
    const held = Number(await size.inputValue());
    expect(await tools.getByTestId('size-dot').evaluate((dot) => dot.clientWidth)).toBe(
      Math.max(4, held * 2),
    );
    await page.mouse.up();
    expect(await tools.getByTestId('slider-bubble').count()).toBe(0);
    await size.fill('40');

    await tools.getByRole('button', { name: 'Eraser' }).click();
    expect(await engineTools(page)).toMatchObject({ tool: 'eraser', brushSize: 30, opacity: 1 });
    await expect.poll(() => tools.getByRole('button', { name: 'Main colour' }).count()).toBe(0);

    // The drawing button brings the pen back with what it had.
    await tools.getByRole('button', { name: 'Pen' }).click();
    expect(await engineTools(page)).toMatchObject({ tool: 'pen', brushSize: 40, opacity: 0.55 });

    // Pressed again it opens the brush panel: the pencil keeps to its own range.
    await tools.getByRole('button', { name: 'Pen' }).click();
    await page.getByRole('menuitemradio', { name: 'Pencil' }).click();
    await tools.getByLabel('Brush size').fill('150');
    expect(await engineTools(page)).toMatchObject({ tool: 'pencil', brushSize: 50 });

    await tools.getByRole('button', { name: 'Pencil' }).click();
    await page.getByRole('menuitemradio', { name: 'Soft round' }).click();
    expect(await engineTools(page)).toMatchObject({
      tool: 'brush',
      brushId: 'brush-soft',
      brushSize: 24,
    });
    await tools.getByRole('button', { name: 'Brush' }).click();
    await page.getByRole('button', { name: 'Browse Vovoz Ede' }).click();
    expect(await page.evaluate(() => document.body.dataset.brushHub)).toBe('opened');

    await tools.getByRole('button', { name: 'Shapes' }).click();
    await page.getByRole('menuitemradio', { name: 'Ellipse' }).click();
    expect(await engineTools(page)).toMatchObject({ tool: 'shape', shapeType: 'ellipse' });
    await expect.poll(() => page.getByRole('menu', { name: 'Shape type' }).count()).toBe(0);

    // Select pressed twice opens its mode menu.
    await tools.getByRole('button', { name: 'Select' }).click();
    await tools.getByRole('button', { name: 'Select' }).click();
    await page.getByRole('menuitemradio', { name: 'Lasso select' }).click();
    expect(await engineTools(page)).toMatchObject({ tool: 'select', selectionMode: 'lasso' });
  });

  it('turns the sliders into buttons in a low window, one popover at a time', async () => {
    const tools = page.getByRole('navigation', { name: 'Tools' });
    await page.setViewportSize({ width: 1100, height: 800 });
    await tools.getByRole('button', { name: /^Size/ }).click();
    await expect.poll(() => tools.getByLabel('Brush size').count()).toBe(1);
    await tools.getByRole('button', { name: /^Hard/ }).click();
    expect(await tools.getByLabel('Brush size').count()).toBe(0);
    await tools.getByLabel('Hardness').fill('30');
    expect((await engineTools(page)).hardness).toBe(30);
    expect(await tools.getByRole('button', { name: /^Hard/ }).textContent()).toBe('Hard30%');
    // The colour picker closes the slider popover.
    await tools.getByRole('button', { name: 'Main colour' }).click();
    expect(await tools.getByLabel('Hardness').count()).toBe(0);
    await tools.getByRole('button', { name: 'Main colour' }).click();
    await page.setViewportSize({ width: 1100, height: 1000 });
    await expect.poll(() => tools.getByLabel('Hardness').count()).toBe(1);
  });

  it('edits and swaps the colours', async () => {
    const tools = page.getByRole('navigation', { name: 'Tools' });
    await tools.getByRole('button', { name: 'Main colour' }).click();
    const hex = page.getByLabel('Hex colour');
    await hex.fill('#12ab');
    expect((await engineTools(page)).colorRgb).toEqual([0, 0, 0]);
    await hex.fill('#12abef');
    expect((await engineTools(page)).colorRgb).toEqual([0x12, 0xab, 0xef]);
    expect(await hex.inputValue()).toBe('#12ABEF');

    await page.getByLabel('Hue').fill('0');
    const picked = (await engineTools(page)).colorRgb;
    expect(picked[0]).toBeGreaterThan(picked[1] ?? 0);

    await tools.getByRole('button', { name: 'Swap colours (X)' }).click();
    expect((await engineTools(page)).colorRgb).toEqual([255, 255, 255]);
    await tools.getByRole('button', { name: 'Secondary colour' }).click();
    expect((await engineTools(page)).colorRgb).toEqual(picked);
  });

  it('gives the next shape the corner radius set last', async () => {
    const tools = page.getByRole('navigation', { name: 'Tools' });
    await tools.getByRole('button', { name: 'Shapes' }).click();
    await page.getByRole('menuitemradio', { name: 'Rectangle' }).click();
    await page.evaluate(() => window.harnessSetCornerRadius?.(14));
    // The radius is on the engine as soon as it is set.
    await page.waitForFunction(() => window.harnessEngine?.shapeCornerRadius === 14);
    const made = await page.evaluate(() => {
      const engine = window.harnessEngine;
      if (!engine) throw new Error('no engine');
      const press = { pointerType: 'mouse', pressure: null, time: 0 };
      engine.pointerDown({ ...press, x: 20, y: 20, button: 0, buttons: 1 });
      engine.pointerMove({ ...press, x: 120, y: 90, button: -1, buttons: 1 }, null);
      engine.pointerUp({ ...press, x: 120, y: 90, button: 0, buttons: 0 });
      return engine.activeLayer?.shape ?? null;
    });
    expect(made).toMatchObject({ type: 'rect', cornerRadius: 14 });
    await page.evaluate(() => window.harnessEngine?.undo());
  });

  it('opens liquify with its panel and turns it off again', async () => {
    const tools = page.getByRole('navigation', { name: 'Tools' });
    await tools.getByRole('button', { name: 'Utility' }).click();
    await page.getByRole('menuitemradio', { name: 'Liquify' }).click();
    const panel = page.getByRole('region', { name: 'Liquify' });
    await panel.getByRole('radio', { name: 'Twirl Left' }).click();
    await panel.getByLabel('Liquify Size').fill('500');
    expect(await panel.getByLabel('Liquify Size').inputValue()).toBe('240');
    expect((await engineTools(page)).liquifyMode).toBe(true);
    expect(
      await panel.getByRole('radio', { name: 'Twirl Left' }).getAttribute('aria-checked'),
    ).toBe('true');
    // Path mode ends liquify; choosing a tool ends path mode.
    await tools.getByRole('button', { name: 'Utility' }).click();
    await page.getByRole('menuitemradio', { name: 'Path' }).click();
    expect(await panel.count()).toBe(0);
    expect(await engineTools(page)).toMatchObject({ penPathMode: true, liquifyMode: false });
    await tools.getByRole('button', { name: 'Fill' }).click();
    expect(await engineTools(page)).toMatchObject({ tool: 'fill', penPathMode: false });
  });

  it('adds, renames, hides, reorders and deletes layers', async () => {
    const panel = page.getByRole('complementary', { name: 'Layers' });
    await panel.getByRole('button', { name: 'Add layer' }).click();
    await panel.getByRole('button', { name: 'Add layer' }).click();
    let layers = await engineLayers(page);
    expect(layers).toHaveLength(3);
    const [background, first, second] = layers;
    if (!background || !first || !second) throw new Error('missing layers');
    // Top-most first.
    const rows = panel.getByRole('listitem');
    expect(await rows.evaluateAll((items) => items.map((item) => item.dataset.layerId))).toEqual([
      second.id,
      first.id,
      background.id,
    ]);
    expect(await rows.nth(2).getByRole('button', { name: 'Delete layer' }).count()).toBe(0);

    const firstRow = panel.locator(`[data-layer-id="${first.id}"]`);
    await firstRow.getByText(first.name).dblclick();
    await firstRow.getByLabel('Layer name').fill('Sky');
    await firstRow.getByLabel('Layer name').press('Enter');
    await firstRow.getByText('Sky').dblclick();
    await firstRow.getByLabel('Layer name').fill('');
    await firstRow.getByLabel('Layer name').press('Escape');
    await firstRow.getByRole('button', { name: 'Hide layer' }).click();
    layers = await engineLayers(page);
    expect(layers[1]).toMatchObject({ id: first.id, name: 'Sky', visible: false });

    await firstRow.dragTo(panel.locator(`[data-layer-id="${second.id}"]`));
    await expect
      .poll(async () => (await engineLayers(page)).map((layer) => layer.id))
      .toEqual([background.id, second.id, first.id]);

    await firstRow.click();
    await panel.getByLabel('Layer opacity').fill('40');
    await panel.getByLabel('Layer opacity').blur();
    expect((await engineLayers(page))[2]?.opacity).toBe(40);
    expect(await page.evaluate(() => window.harnessEngine?.canUndo)).toBe(true);

    await firstRow.getByRole('button', { name: 'Delete layer' }).click();
    expect((await engineLayers(page)).map((layer) => layer.id)).toEqual([background.id, second.id]);
  });

  it('closes its menus and the colour picker on Escape', async () => {
    const tools = page.getByRole('navigation', { name: 'Tools' });
    const cases = [
      { button: 'Shapes', popover: page.getByRole('menu', { name: 'Shape type' }) },
      { button: 'Utility', popover: page.getByRole('menu', { name: 'Utility' }) },
      { button: 'Main colour', popover: page.getByRole('dialog', { name: 'Colour picker' }) },
      { button: 'Shapes', popover: page.getByRole('menu', { name: 'Shape type' }) },
    ];
    for (const { button, popover } of cases) {
      await tools.getByRole('button', { name: button }).click();
      await popover.waitFor();
      await page.keyboard.press('Escape');
      await popover.waitFor({ state: 'detached' });
    }
    // Escape closed only the menu: the tool it chose stays.
    expect((await engineTools(page)).tool).toBe('shape');
  });

  it('keeps only select while a text or reference layer is active, in the dark theme', async () => {
    const textPage = await openHarness('?theme=dark');
    const background = (role: 'navigation' | 'complementary', name: string) =>
      textPage
        .getByRole(role, { name })
        .evaluate((element) => getComputedStyle(element).backgroundColor);
    expect(await background('navigation', 'Tools')).toBe('rgb(18, 18, 18)');
    expect(await background('complementary', 'Layers')).toBe('rgb(18, 18, 18)');
    await textPage.evaluate(
      (content) => window.harnessEngine?.loadDocument(content),
      TEXT_DOCUMENT,
    );
    const panel = textPage.getByRole('complementary', { name: 'Layers' });
    const tools = textPage.getByRole('navigation', { name: 'Tools' });
    await tools.getByRole('button', { name: 'Eraser' }).click();
    await panel.locator('[data-layer-id="words"]').click();
    await expect.poll(async () => (await engineTools(textPage)).tool).toBe('select');
    for (const name of ['Pen', 'Eraser', 'Fill', 'Text', 'Shapes']) {
      expect(await tools.getByRole('button', { name }).isDisabled()).toBe(true);
    }
    await panel.locator('[data-layer-id="paint"]').click();
    await tools.getByRole('button', { name: 'Select' }).click();
    // A marquee turns into the drawing selection when a drawing tool is chosen.
    const lifted = await textPage.evaluate(
      () => window.harnessEngine?.createMarquee({ x1: 10, y1: 10, x2: 50, y2: 40 }, null) ?? null,
    );
    expect(lifted).not.toBeNull();
    await tools.getByRole('button', { name: 'Pen' }).click();
    expect((await engineTools(textPage)).tool).toBe('pen');
    expect(
      await textPage.evaluate(() => ({
        marquee: window.harnessEngine?.marquee ?? null,
        drawingSelection: window.harnessEngine?.drawingSelection ?? null,
      })),
    ).toMatchObject({ marquee: null, drawingSelection: { x1: 10, y1: 10, x2: 50, y2: 40 } });

    const file = textPage.getByTestId('reference-file');
    await file.setInputFiles({
      name: 'notes.txt',
      mimeType: 'text/plain',
      buffer: Buffer.from('x'),
    });
    await expect
      .poll(() => panel.getByRole('alert').textContent())
      .toBe('Choose a PNG, JPG, or other image file.');
    await file.setInputFiles({
      name: 'broken.png',
      mimeType: 'image/png',
      buffer: Buffer.from('nope'),
    });
    await expect
      .poll(() => panel.getByRole('alert').textContent())
      .toBe('Could not load that image. Try another file.');
    await file.setInputFiles({
      name: 'dot.png',
      mimeType: 'image/png',
      buffer: await pngFile(textPage),
    });
    await expect.poll(() => panel.getByRole('alert').count()).toBe(0);
    const layers = await engineLayers(textPage);
    expect(layers.filter((layer) => layer.isReference)).toHaveLength(1);
    await expect.poll(async () => (await engineTools(textPage)).tool).toBe('select');
    await textPage.close();
  });
});
