// Vovoz Ede and Zadi Ruz in Chromium against the real backend, as two artists in their own
// browser contexts: sharing, liking, adding, taking down, long lists and the leaderboard.
import fs from 'node:fs';
import path from 'node:path';
import type { Browser, Locator, Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { collectPageErrors, openChromium, repoRoot } from './harness';
import { signInThroughClientLibrary, signUp } from './support/account';
import { serveApp } from './support/app';
import { createCloudSketch } from './support/editor';
import { openForSuite } from './support/suite';

const PNG_1X1 =
  'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==';
// The product's own display face stands in for an artist's font file.
const FONT_FILE = path.join(repoRoot, 'ui/assets/fonts/kindergarten.woff2');

async function signedUpTab(browser: Browser, url: string, email: string): Promise<Page> {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  const page = await context.newPage();
  await page.goto(url);
  await signUp(page, email);
  return page;
}

async function openHub(page: Page, hub: 'Vovoz Ede' | 'Zadi Ruz', tab: string) {
  await page.getByRole('button', { name: hub, exact: true }).click();
  await page.getByRole('tab', { name: tab }).click();
}

async function backToLibrary(page: Page) {
  await page.getByRole('button', { name: 'Back to library' }).click();
  await page.getByTestId('library-screen').waitFor();
}

const card = (page: Page, name: string): Locator =>
  page.getByRole('listitem', { name, exact: true });

/** 45 community brushes of a third artist, older than anything the test shares; Ada likes two. */
async function seedCommunity(backendUrl: string) {
  const { supabase, userId } = await signInThroughClientLibrary(backendUrl, 'seeder@example.com');
  const rows = Array.from({ length: 45 }, (_, index) => ({
    user_id: userId,
    name: `Seed ${String(index + 1).padStart(2, '0')}`,
    description: '',
    settings: {},
    preview_data_url: PNG_1X1,
    author_display_name: 'Seeder',
    created_at: new Date(Date.UTC(2020, 0, 1, 0, index)).toISOString(),
  }));
  const seeded = await supabase.from('community_brushes').insert(rows).select('id');
  if (seeded.error) throw new Error(seeded.error.message);
  const ada = await signInThroughClientLibrary(backendUrl, 'ada@example.com');
  const hearts = (seeded.data as { id: string }[])
    .slice(0, 2)
    .map((row) => ({ brush_id: row.id, user_id: ada.userId }));
  const liked = await ada.supabase.from('community_brush_hearts').insert(hearts);
  if (liked.error) throw new Error(liked.error.message);
}

describe('the brush and font hubs, shared between two artists', () => {
  const app = openForSuite(() => serveApp({ webApiOnBackend: true }));
  const chromium = openForSuite(openChromium);

  it('shares, likes, adds, takes down, pages and ranks brushes and fonts', async () => {
    const ada = await signedUpTab(chromium.browser, app.url, 'ada@example.com');
    const ben = await signedUpTab(chromium.browser, app.url, 'ben@example.com');
    // The third artist only needs an account.
    await (await signedUpTab(chromium.browser, app.url, 'seeder@example.com')).context().close();
    const errors = [ada, ben].flatMap((page) => collectPageErrors(page));

    // Ada's brush, made through the data layer as the creator stores one.
    const own = await signInThroughClientLibrary(app.backend.url, 'ada@example.com');
    const stored = await own.supabase.from('user_brushes').insert({
      user_id: own.userId,
      name: 'Harbour Ink',
      description: 'Wet edges',
      settings: {},
      preview_data_url: PNG_1X1,
    });
    expect(stored.error).toBeNull();

    await openHub(ada, 'Vovoz Ede', 'Your brushes');
    await ada.getByTestId('created-count').filter({ hasText: '1 brush' }).waitFor();
    await card(ada, 'Harbour Ink').getByRole('button', { name: 'Share' }).click();
    await card(ada, 'Harbour Ink').getByRole('button', { name: 'Update' }).waitFor();
    await card(ada, 'Harbour Ink').getByText('Shared').waitFor();
    await ada.getByRole('tab', { name: 'Community' }).click();
    const adaSees = card(ada, 'Harbour Ink');
    await adaSees.getByText('Yours').waitFor();
    expect(await adaSees.getByRole('button', { name: 'Add' }).count()).toBe(0);
    await backToLibrary(ada);

    // Ada's font: refused files first, then a real one, named from its file until she names it.
    await openHub(ada, 'Zadi Ruz', 'Upload');
    const fileInput = ada.getByTestId('font-file-input');
    await fileInput.setInputFiles({
      name: 'notes.txt',
      mimeType: 'text/plain',
      buffer: Buffer.from('x'),
    });
    await ada.getByText('Font must be a .ttf, .otf, .woff, or .woff2 file.').waitFor();
    await fileInput.setInputFiles({
      name: 'Not_A--Font.ttf',
      mimeType: 'font/ttf',
      buffer: Buffer.from('definitely not a font'),
    });
    expect(await ada.getByLabel('Name').inputValue()).toBe('Not A Font');
    await ada.getByText('This file could not be read as a font.').waitFor();
    await ada.getByRole('button', { name: 'Remove file' }).click();
    await fileInput.setInputFiles({
      name: 'Moth_Hand.woff2',
      mimeType: 'font/woff2',
      buffer: fs.readFileSync(FONT_FILE),
    });
    await ada.getByLabel('Name').fill('Moth Hand');
    await ada.getByLabel('Sample text in Moth Hand').waitFor();
    await ada.getByRole('button', { name: 'Upload font' }).click();
    await ada.getByText('Choose whether this font is serif, sans serif, or decorative.').waitFor();
    await ada.getByRole('button', { name: 'Decorative' }).click();
    await ada.getByRole('button', { name: 'Upload font' }).click();
    await ada.getByRole('tab', { name: 'Your fonts', selected: true }).waitFor();
    await card(ada, 'Moth Hand').getByRole('button', { name: 'Share' }).click();
    await card(ada, 'Moth Hand').getByRole('button', { name: 'Update' }).waitFor();
    await backToLibrary(ada);

    await seedCommunity(app.backend.url);

    // Ben sees 40 brushes, then the rest once the end of the list comes near.
    await openHub(ben, 'Vovoz Ede', 'Community');
    const cards = ben.getByRole('list', { name: 'Community brushes' }).getByRole('listitem');
    await expect.poll(() => cards.count()).toBe(40);
    await ben.getByTestId('show-more-marker').scrollIntoViewIfNeeded();
    await expect.poll(() => cards.count()).toBe(46);

    // Likes show at once and survive a reload.
    const harbour = card(ben, 'Harbour Ink');
    await harbour.getByRole('button', { name: 'Like Harbour Ink' }).click();
    await harbour.getByRole('button', { name: 'Unlike Harbour Ink' }).waitFor();
    expect(await harbour.getByTestId('hearts-count').textContent()).toBe('1');
    await ben.reload();
    await openHub(ben, 'Vovoz Ede', 'Community');
    await harbour.getByRole('button', { name: 'Unlike Harbour Ink' }).waitFor();
    expect(await harbour.getByLabel('1 hearts').count()).toBe(1);

    // Adding saves a copy once and counts one download.
    await harbour.getByRole('button', { name: 'Add', exact: true }).click();
    await harbour.getByRole('button', { name: 'Added' }).waitFor();
    expect(await harbour.getByRole('button', { name: 'Added' }).isDisabled()).toBe(true);
    await harbour.getByLabel('1 downloads').waitFor();
    // Under Downloads the one added brush leads; a press outside closes the menu.
    const sortButton = ben.getByRole('button', { name: /^Sort brushes/ });
    await sortButton.click();
    await ben.getByRole('option', { name: 'Downloads' }).click();
    await expect.poll(() => cards.first().getAttribute('aria-label')).toBe('Harbour Ink');
    await sortButton.click();
    await ben.getByRole('heading', { name: 'Community brushes' }).click();
    await ben.getByRole('listbox', { name: 'Sort brushes' }).waitFor({ state: 'detached' });
    await ben.getByRole('tab', { name: 'Your brushes' }).click();
    await card(ben, 'Harbour Ink').getByText('by ada').waitFor();

    // Ranked by likes the seeder leads, by downloads Ada does.
    await backToLibrary(ben);
    await openHub(ben, 'Vovoz Ede', 'Leaderboard');
    const names = () =>
      ben
        .getByRole('list', { name: 'Leaderboard' })
        .getByRole('listitem')
        .evaluateAll((rows) => rows.map((row) => row.getAttribute('aria-label')));
    expect(await names()).toEqual(['Seeder', 'ada']);
    await ben.getByRole('button', { name: 'Downloads' }).click();
    expect(await names()).toEqual(['ada', 'Seeder']);
    await backToLibrary(ben);

    await openHub(ben, 'Zadi Ruz', 'Community');
    const moth = card(ben, 'Moth Hand');
    await moth.getByText('Decorative').waitFor();
    await moth.getByRole('button', { name: 'Like Moth Hand' }).click();
    await moth.getByRole('button', { name: 'Unlike Moth Hand' }).waitFor();
    await moth.getByRole('button', { name: 'Add', exact: true }).click();
    await moth.getByLabel('1 downloads').waitFor();
    await ben.getByRole('button', { name: 'Serif', exact: true }).click();
    await ben.getByText('No serif fonts found').waitFor();
    await backToLibrary(ben);

    // The added brush and font are offered in Ben's editor.
    await createCloudSketch(ben, 320, 240);
    const tools = ben.getByRole('navigation', { name: 'Tools' });
    // The pen is the tool already, so pressing it opens the brush panel.
    await tools.getByRole('button', { name: 'Pen' }).click();
    await ben
      .getByRole('menu', { name: 'Brushes' })
      .getByRole('menuitemradio', { name: 'Harbour Ink' })
      .waitFor();
    await ben.keyboard.press('Escape');
    await tools.getByRole('button', { name: 'Text' }).click();
    await ben.getByTestId('sketch-canvas').click();
    const fontMenu = ben.getByRole('combobox', { name: 'Font' });
    await expect.poll(() => fontMenu.locator('option').allTextContents()).toContain('Moth Hand');
    await fontMenu.selectOption({ label: 'Moth Hand' });
    // The menu shows the text's font once the engine has taken it.
    await expect.poll(() => fontMenu.inputValue()).not.toBe('');

    // Ada takes her brush down and it leaves Ben's community list.
    await openHub(ada, 'Vovoz Ede', 'Community');
    await card(ada, 'Harbour Ink').getByRole('button', { name: 'Take down' }).click();
    await card(ada, 'Harbour Ink').waitFor({ state: 'detached' });
    await ada.getByRole('tab', { name: 'Leaderboard' }).click();
    await ada.locator('[data-you]').getByText('You').waitFor();
    await ben.reload();
    await openHub(ben, 'Vovoz Ede', 'Community');
    await card(ben, 'Seed 45').waitFor();
    expect(await card(ben, 'Harbour Ink').count()).toBe(0);

    expect(errors).toEqual([]);
  });
});
