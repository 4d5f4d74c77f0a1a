// The editor header with its save controller on a real engine in Chromium: every control's texts
// and states, the save queue as the button shows it, and export through the host's save dialog.
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { serveComponentPage } from './componentPage';
import { openChromium } from './harness';
import type { HeaderTestWindow } from './pages/editor-header/main';
import { openForSuite } from './support/suite';
import { openReadyTab } from './support/tab';

const inPage = <T>(page: Page, read: (test: HeaderTestWindow['headerTest']) => T) =>
  page.evaluate((source) => {
    const test = (window as unknown as HeaderTestWindow).headerTest;
    return (new Function('test', `return (${source})(test);`) as (t: typeof test) => unknown)(test);
  }, read.toString()) as Promise<T>;

const saveCount = (page: Page) => inPage(page, (test) => test.saves.length);

async function waitForSaves(page: Page, count: number): Promise<void> {
  await page.waitForFunction(
    (expected) => (window as unknown as HeaderTestWindow).headerTest.saves.length >= expected,
    count,
  );
}

describe('the editor header', () => {
  const site = openForSuite(() => serveComponentPage('editor-header'));
  const chromium = openForSuite(openChromium);

  async function open(query: string): Promise<Page> {
    const page = await openReadyTab(chromium.browser, `${site.url}/?${query}`, {
      viewport: { width: 1440, height: 900 },
    });
    await page.getByTestId('editor-header').waitFor();
    return page;
  }

  it('shows its controls in order, with undo, redo and clear working on the engine', async () => {
    const page = await open('');
    const header = page.getByTestId('editor-header');
    const names = await header
      .locator('button, [data-testid=canvas-size]')
      .evaluateAll((nodes) =>
        nodes.map((node) => node.getAttribute('aria-label') ?? node.textContent?.trim() ?? ''),
      );
    expect(names).toEqual([
      'Back to library',
      'Harbour',
      'Undo',
      'Redo',
      'Clear Canvas',
      '640 × 480',
      'StabilizeStabilize off',
      'Auto-saveAuto-save on',
      'Save sketch',
      'More',
      'Zoom 100%',
    ]);
    expect(await header.textContent()).toContain('Cloud');

    const undo = page.getByRole('button', { name: 'Undo' });
    const redo = page.getByRole('button', { name: 'Redo' });
    expect(await undo.isDisabled()).toBe(true);
    await inPage(page, (test) => test.engine.addLayer());
    await page.waitForFunction(() => {
      const button = document.querySelector('button[aria-label="Undo"]');
      return button instanceof HTMLButtonElement && !button.disabled;
    });
    await undo.click();
    expect(await redo.isDisabled()).toBe(false);
    await redo.click();
    expect(await inPage(page, (test) => test.engine.layers.length)).toBe(2);

    await page.getByRole('button', { name: 'Clear Canvas' }).click();
    const confirm = page.getByRole('dialog', { name: 'Clear everything?' });
    expect(await confirm.textContent()).toContain(
      'All layers will be deleted and replaced with a blank canvas. You can still undo.',
    );
    await confirm.getByRole('button', { name: 'Cancel' }).click();
    await confirm.waitFor({ state: 'detached' });
    expect(await inPage(page, (test) => test.engine.layers.length)).toBe(2);
    await page.getByRole('button', { name: 'Clear Canvas' }).click();
    await confirm.getByRole('button', { name: 'Clear' }).click();
    expect(await inPage(page, (test) => test.engine.layers.length)).toBe(1);

    await page.getByRole('button', { name: 'Back to library' }).click();
    expect(await page.locator('body').getAttribute('data-back')).toBe('true');
    await page.close();
  });

  it('edits the title and saves it, one save at a time, showing each state', async () => {
    const page = await open('');
    await page.getByTestId('sketch-title-button').click();
    const field = page.getByLabel('Sketch title');
    expect(await field.evaluate((input: HTMLInputElement) => input.selectionEnd)).toBe(7);
    expect(await field.getAttribute('maxlength')).toBe('60');
    await field.pressSequentially('My sketch');
    await field.press('Escape');
    expect(await page.getByTestId('sketch-title-button').textContent()).toBe('My sketch');
    // The title of a stored sketch is saved 800 ms after the last change.
    await waitForSaves(page, 1);
    const save = page.getByTestId('save-button');
    expect(await save.textContent()).toBe('Saving…');
    expect(await save.isDisabled()).toBe(true);
    expect(await inPage(page, (test) => test.saves[0]?.title)).toBe('My sketch');

    // An edit during the save is folded into one more save after it.
    await inPage(page, (test) => test.engine.addLayer());
    await inPage(page, (test) => test.finishSave(0, 'sketch-1'));
    await page.getByRole('button', { name: 'Saved' }).waitFor();
    await waitForSaves(page, 2);
    expect(await saveCount(page)).toBe(2);
    await inPage(page, (test) => test.failSave(1, 'new row violates row-level security policy'));
    await page.getByRole('button', { name: 'Error' }).waitFor();
    const error = page.getByTestId('save-error');
    expect(await error.textContent()).toBe('new row violates row-level security policy');
    expect(await error.getAttribute('title')).toBe('new row violates row-level security policy');

    // Clearing the title and pressing Enter names it "Untitled sketch".
    await page.getByTestId('sketch-title-button').click();
    await field.fill('');
    await field.press('Enter');
    expect(await page.getByTestId('sketch-title-button').textContent()).toBe('Untitled sketch');
    await waitForSaves(page, 3);
    expect(await page.getByTestId('save-error').count()).toBe(0);
    await inPage(page, (test) => test.finishSave(2, 'sketch-1'));
    await page.getByRole('button', { name: 'Saved' }).waitFor();
    // Back to the plain button 2000 ms later.
    await page.getByRole('button', { name: 'Save sketch' }).waitFor();
    await page.close();
  });

  it('shows the auto-save tip of a new sketch and its switch, and the guest has none', async () => {
    const page = await open('new=1');
    const tip = page.getByRole('note');
    expect(await tip.textContent()).toBe(
      'Auto-save is onEdits sync to the same library as the web app. Turn it off anytime.Got it',
    );
    await tip.getByRole('button', { name: 'Got it' }).click();
    await tip.waitFor({ state: 'detached' });
    const autosave = page.getByTestId('autosave-button');
    expect(await autosave.getAttribute('aria-pressed')).toBe('true');
    await autosave.click();
    expect(await autosave.getAttribute('aria-pressed')).toBe('false');
    expect(await autosave.textContent()).toContain('Auto-save off');
    // With auto-save off, an edit is not saved; the button still saves, and adopts the new id.
    await inPage(page, (test) => test.engine.addLayer());
    await page.getByRole('button', { name: 'Save sketch' }).click();
    await waitForSaves(page, 1);
    expect(await inPage(page, (test) => test.saves[0]?.sketchId)).toBeNull();
    await inPage(page, (test) => test.finishSave(0, 'fresh-id'));
    await page.getByRole('button', { name: 'Saved' }).waitFor();
    expect(await page.evaluate(() => localStorage.getItem('autosave:fresh-id'))).toBe('0');
    await page.close();

    const guest = await open('guest=1');
    expect(await guest.getByTestId('autosave-button').getAttribute('aria-pressed')).toBe('false');
    expect(await guest.getByTestId('autosave-button').isDisabled()).toBe(true);
    expect(await guest.getByTestId('save-button').isDisabled()).toBe(true);
    await guest.close();
  });

  it('closes each popover on Escape, hiding the tooltip it would sit under', async () => {
    const page = await open('');
    const cases = [
      ['Clear Canvas', page.getByRole('dialog', { name: 'Clear everything?' })],
      ['Stabilize', page.getByRole('dialog', { name: 'Stabilize' })],
      ['More', page.getByRole('menu', { name: 'More' })],
      ['Zoom 100%', page.getByRole('dialog', { name: 'Zoom' })],
    ] as const;
    for (const [name, popover] of cases) {
      const button = page.getByRole('button', { name, exact: true });
      const tips = button.locator('[data-tip]');
      await button.hover();
      if ((await tips.count()) > 0) expect(await tips.isVisible()).toBe(true);
      await button.click();
      await popover.waitFor();
      // The pointer still rests on the button.
      if ((await tips.count()) > 0) expect(await tips.isVisible()).toBe(false);
      await page.keyboard.press('Escape');
      await popover.waitFor({ state: 'detached' });
    }
    await page.close();
  });

  it('sets the stabiliser, the grid and the zoom', async () => {
    const page = await open('');
    await page.getByRole('button', { name: 'Stabilize' }).click();
    const stabilize = page.getByRole('dialog', { name: 'Stabilize' });
    expect(await stabilize.textContent()).toContain('Amount0%');
    await page.getByLabel('Stroke stabilize amount').fill('35');
    expect(await stabilize.textContent()).toContain('35%');
    expect(await page.evaluate(() => localStorage.getItem('global:stabilize'))).toBe('35');
    expect(await page.getByRole('button', { name: /^Stabilize/ }).textContent()).toBe(
      'Stabilize35Stabilize 35%',
    );

    await page.getByRole('button', { name: 'More' }).click();
    const menu = page.getByRole('menu', { name: 'More' });
    expect(await menu.getByRole('menuitem').allTextContents()).toEqual([
      'pngLossless',
      'jpegCompressed',
      'webpModern',
      'Show grid',
    ]);
    await menu.getByRole('menuitem', { name: 'Show grid' }).click();
    expect(await page.evaluate(() => localStorage.getItem('global:showGrid'))).toBe('1');
    expect(await page.getByTestId('grid-cell-size').textContent()).toBe('20 × 20');
    // 640 / 26 rounds to 25 columns of 25.6, 480 / 26 to 18 rows of 26.67.
    await page.getByLabel('Grid spacing').fill('26');
    expect(await page.getByTestId('grid-cell-size').textContent()).toBe('26 × 27');
    expect(await page.evaluate(() => localStorage.getItem('global:gridSize'))).toBe('26');
    await menu.getByRole('menuitem', { name: 'Hide grid' }).click();
    expect(await page.getByTestId('grid-cell-size').count()).toBe(0);
    // A press outside closes the menu.
    await page.mouse.click(700, 600);
    await menu.waitFor({ state: 'detached' });

    await page.getByRole('button', { name: 'Zoom 100%' }).click();
    const zoom = page.getByRole('dialog', { name: 'Zoom' });
    expect(await inPage(page, (test) => test.zoomPopoverOpen)).toBe(true);
    expect(await zoom.getByRole('button', { name: '100%' }).getAttribute('aria-pressed')).toBe(
      'true',
    );
    await zoom.getByRole('button', { name: '50%' }).click();
    await page.getByRole('button', { name: 'Zoom 50%' }).waitFor();
    await page.getByLabel('Zoom level').fill('0');
    expect(await inPage(page, (test) => test.zoom)).toBe(0.05);
    await page.getByLabel('Zoom level').fill('100');
    expect(await inPage(page, (test) => test.zoom)).toBe(4);
    await zoom.getByRole('button', { name: 'Lock zoom' }).click();
    await zoom.getByRole('button', { name: 'Unlock zoom' }).waitFor();
    expect(await page.getByLabel('Zoom level').isDisabled()).toBe(true);
    expect(await zoom.getByRole('button', { name: '25%' }).isDisabled()).toBe(true);
    await page.mouse.click(700, 600);
    await zoom.waitFor({ state: 'detached' });
    expect(await inPage(page, (test) => test.zoomPopoverOpen)).toBe(false);
    await page.close();
  });

  it('exports through the save dialog and the file command; a cancel writes nothing', async () => {
    const page = await open('host=1&title=My%20sketch');
    await page.getByRole('button', { name: 'More' }).click();
    await page.getByRole('menuitem', { name: /^jpeg/ }).click();
    await page.waitForFunction(() =>
      (window as unknown as HeaderTestWindow).headerTest.hostCalls.some(
        (call) => call.name === 'shell:dialog.save',
      ),
    );
    expect(await inPage(page, (test) => test.hostCalls)).toEqual([
      {
        name: 'shell:dialog.save',
        args: {
          defaultPath: 'My sketch.jpg',
          filters: [{ name: 'JPEG image', extensions: ['jpg'] }],
        },
      },
    ]);

    await inPage(page, (test) => {
      test.dialogAnswer = '/home/me/out.png';
    });
    await page.getByRole('button', { name: 'More' }).click();
    await page.getByRole('menuitem', { name: /^png/ }).click();
    await page.waitForFunction(() =>
      (window as unknown as HeaderTestWindow).headerTest.hostCalls.some(
        (call) => call.name === 'save_file',
      ),
    );
    const written = await inPage(page, (test) => {
      const call = test.hostCalls.find((entry) => entry.name === 'save_file');
      const data = call?.args['data'] as number[];
      return { path: call?.args['path'], head: data.slice(0, 8), length: data.length };
    });
    expect(written.path).toBe('/home/me/out.png');
    expect(written.head).toEqual([137, 80, 78, 71, 13, 10, 26, 10]);
    expect(written.length).toBeGreaterThan(100);
    // The cancelled export wrote nothing.
    expect(await inPage(page, (test) => test.hostCalls.map((call) => call.name))).toEqual([
      'shell:dialog.save',
      'shell:dialog.save',
      'save_file',
    ]);
    await page.close();
  });
});
