import { execFileSync } from 'node:child_process';
import path from 'node:path';
import type { Locator, Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { openChromium } from './harness';
import { openSignedUp, signInThroughClientLibrary } from './support/account';
import { serveApp } from './support/app';
import { openForSuite } from './support/suite';

const PNG_1X1 =
  'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==';

/** A cloud sketch stored through the client library, as another client of the account would. */
async function storeCloudSketch(backendUrl: string, email: string, title: string) {
  const { supabase, userId } = await signInThroughClientLibrary(backendUrl, email);
  const { error } = await supabase.from('sketches').insert({
    user_id: userId,
    title,
    width: 640,
    height: 480,
    canvas_data: '{"version":1}',
    thumbnail: `data:image/png;base64,${PNG_1X1}`,
    size_bytes: 13,
  });
  if (error) throw new Error(error.message);
}

const titles = (page: Page) => page.getByTestId('sketch-title').allTextContents();

describe('the sketch library and settings against the real backend', () => {
  const app = openForSuite(() => serveApp({ webApiOnBackend: true }));
  const chromium = openForSuite(openChromium);
  /** Rows of a query on the backend's database file, one text line each. */
  const sql = (query: string): string[] =>
    execFileSync('sqlite3', [path.join(app.backend.dataDir, 'quillmoth.sqlite3'), query], {
      encoding: 'utf8',
    })
      .split('\n')
      .filter((line) => line !== '');

  it('lists a cloud sketch, renames, duplicates and deletes it', async () => {
    const page = await openSignedUp(chromium.browser, app.url, 'grid@example.com');
    await page.getByText('No sketches yet').waitFor();

    await storeCloudSketch(app.backend.url, 'grid@example.com', 'Harbour');
    await page.reload();
    await page.getByTestId('sketch-card').first().waitFor();
    expect(await titles(page)).toEqual(['Harbour']);
    expect(await page.getByTestId('sketch-card').getByText('Cloud').count()).toBe(1);

    await page.getByRole('button', { name: 'Rename sketch' }).click();
    await page.getByLabel('Sketch title').fill('Harbour at dusk');
    await page.getByLabel('Sketch title').press('Enter');
    // The rename is stored before the reload reads the list again.
    await expect
      .poll(() => sql(`SELECT title FROM sketches WHERE title = 'Harbour at dusk'`))
      .toEqual(['Harbour at dusk']);
    await page.reload();
    await page.getByText('Harbour at dusk').waitFor();

    await page.getByRole('button', { name: 'Duplicate sketch' }).click();
    await page.getByText('Copy of Harbour at dusk').waitFor();
    expect((await titles(page)).sort()).toEqual(['Copy of Harbour at dusk', 'Harbour at dusk']);
    expect(await page.getByTestId('sketch-count').textContent()).toBe('2 sketches');

    await page
      .getByRole('article', { name: 'Harbour at dusk', exact: true })
      .getByRole('button', { name: 'Delete sketch' })
      .click();
    await expect(page.getByRole('dialog').textContent()).resolves.toContain(
      '“Harbour at dusk” will be permanently deleted. This can’t be undone.',
    );
    await page.getByRole('dialog').getByRole('button', { name: 'Delete' }).click();
    await page.getByTestId('sketch-count').filter({ hasText: '1 sketch' }).waitFor();
    expect(await titles(page)).toEqual(['Copy of Harbour at dusk']);

    // A sketch opens in the editor with its stored content.
    await page.getByRole('article', { name: 'Copy of Harbour at dusk' }).click();
    await page.getByTestId('library-screen').waitFor({ state: 'detached' });
  });

  it('changes the theme and the library columns live, and sends a report with an image', async () => {
    const page = await openSignedUp(chromium.browser, app.url, 'settings@example.com');
    await storeCloudSketch(app.backend.url, 'settings@example.com', 'One');
    await page.reload();
    await page.getByTestId('sketch-grid').waitFor();
    expect(await page.getByTestId('sketch-grid').getAttribute('data-columns')).toBe('4');

    await page.getByRole('button', { name: 'User menu' }).click();
    await page.getByRole('menuitem', { name: 'Settings' }).click();
    await page.getByRole('tab', { name: 'Preferences' }).click();
    await page.getByRole('button', { name: 'Dark' }).click();
    expect(await page.evaluate(() => document.documentElement.classList.contains('dark'))).toBe(
      true,
    );
    await page.getByRole('button', { name: '3', exact: true }).click();
    expect(await page.getByTestId('sketch-grid').getAttribute('data-columns')).toBe('3');
    await page.getByRole('button', { name: 'Close', exact: true }).click();

    await page.getByRole('button', { name: 'User menu' }).click();
    await page.getByRole('menuitem', { name: 'Report a bug' }).click();
    const submit = page.getByRole('button', { name: 'Submit report' });
    await page.getByRole('button', { name: 'High' }).click();
    expect(await submit.isDisabled()).toBe(true);
    await page.getByLabel('Description').fill('The brush skips');
    await page.getByTestId('support-image').setInputFiles({
      name: 'shot.png',
      mimeType: 'image/png',
      buffer: Buffer.from(PNG_1X1, 'base64'),
    });
    await page.getByAltText('Bug report attachment preview').waitFor();
    await submit.click();
    await page.getByText('Thanks for the report!').waitFor();

    const stored = execFileSync(
      'sqlite3',
      [
        path.join(app.backend.dataDir, 'quillmoth.sqlite3'),
        'SELECT kind, fields, image_key IS NOT NULL FROM support_requests',
      ],
      { encoding: 'utf8' },
    ).trim();
    const [kind, fields, hasImage] = stored.split('|');
    expect(kind).toBe('bug');
    expect(JSON.parse(fields ?? '{}')).toMatchObject({
      description: 'The brush skips',
      severity: 'high',
      userEmail: 'settings@example.com',
    });
    expect(hasImage).toBe('1');
  });

  it('uploads and removes a profile photo, and deletes the account after typing DELETE', async () => {
    const email = 'account@example.com';
    const page = await openSignedUp(chromium.browser, app.url, email);
    await storeCloudSketch(app.backend.url, email, 'Goes with the account');
    const [userId] = sql(`SELECT id FROM auth_users WHERE email = '${email}'`);
    const openSettings = async () => {
      await page.getByRole('button', { name: 'User menu' }).click();
      await page.getByRole('menuitem', { name: 'Settings' }).click();
    };

    await openSettings();
    // A photo over 1 MB is refused before anything is sent.
    await page.getByTestId('profile-photo').setInputFiles({
      name: 'large.png',
      mimeType: 'image/png',
      buffer: Buffer.alloc(1536 * 1024),
    });
    await page.getByText('Image must be 1 MB or smaller.').waitFor();
    expect(sql(`SELECT avatar_url IS NULL FROM users WHERE id = '${userId}'`)).toEqual(['1']);
    await page.getByTestId('profile-photo').setInputFiles({
      name: 'me.png',
      mimeType: 'image/png',
      buffer: Buffer.from(PNG_1X1, 'base64'),
    });
    await page.getByRole('button', { name: 'Remove photo' }).waitFor();
    const [stored] = sql(
      `SELECT avatar_url || '|' || avatar_key FROM users WHERE id = '${userId}'`,
    );
    const [avatarUrl, avatarKey] = (stored ?? '').split('|');
    expect(avatarKey).toMatch(/^desktop-/);
    // The photo is served by the backend as the image that was chosen.
    const photo = await fetch(avatarUrl ?? '');
    expect(photo.headers.get('content-type')).toBe('image/png');
    expect(Buffer.from(await photo.arrayBuffer()).toString('base64')).toBe(PNG_1X1);
    // Closing the settings reloads the profile: the header shows the stored photo.
    await page.getByRole('button', { name: 'Close', exact: true }).click();
    const menuPhoto = page.getByRole('button', { name: 'User menu' }).locator('img');
    await menuPhoto.and(page.locator(`img[src="${avatarUrl}"]`)).waitFor();

    await openSettings();
    await page.getByRole('button', { name: 'Remove photo' }).click();
    await page.getByRole('button', { name: 'Upload photo' }).waitFor();
    expect(sql(`SELECT avatar_url IS NULL FROM users WHERE id = '${userId}'`)).toEqual(['1']);
    expect(sql(`SELECT count(*) FROM stored_files WHERE owner_id = '${userId}'`)).toEqual(['0']);

    await page.getByRole('tab', { name: 'Danger zone' }).click();
    await page.getByRole('button', { name: 'Delete my account' }).click();
    const confirm = page.getByRole('button', { name: 'Confirm delete' });
    await page.getByLabel('Confirmation').fill('delete');
    expect(await confirm.isDisabled()).toBe(true);
    await page.getByLabel('Confirmation').fill('DELETE');
    await confirm.click();
    await page.getByTestId('sign-in-screen').waitFor();
    expect(sql(`SELECT count(*) FROM auth_users WHERE id = '${userId}'`)).toEqual(['0']);
    expect(sql(`SELECT count(*) FROM sketches WHERE user_id = '${userId}'`)).toEqual(['0']);
  });

  it('reaches cards with Tab and keeps the grid in place and its cards one size', async () => {
    const email = 'keys@example.com';
    const page = await openSignedUp(chromium.browser, app.url, email);
    await storeCloudSketch(app.backend.url, email, 'One');
    await storeCloudSketch(app.backend.url, email, 'Two');
    await page.evaluate(() => localStorage.setItem('global:libraryCols', '2'));
    await page.reload();
    await page.getByTestId('sketch-count').filter({ hasText: '2 sketches' }).waitFor();
    const size = async (locator: Locator) => {
      const box = await locator.boundingBox();
      return box && [Math.round(box.width), Math.round(box.height)];
    };

    // The "New sketch" card, alone on the second row, has the size of the cards.
    expect(await size(page.getByTestId('new-sketch-card'))).toEqual(
      await size(page.getByTestId('sketch-card').first()),
    );
    // The header's controls share one height.
    const heights = await page
      .getByTestId('library-header-controls')
      .locator(':scope > *')
      .evaluateAll((controls) => controls.map((control) => control.getBoundingClientRect().height));
    expect(new Set(heights).size).toBe(1);

    // Select mode keeps the cards' size; the first pick shows its tick and the actions, and
    // moves nothing below them.
    const cardSize = await size(page.getByTestId('sketch-card').first());
    await page.getByRole('button', { name: 'Select' }).click();
    expect(await size(page.getByTestId('sketch-card').first())).toEqual(cardSize);
    const grid = page.getByTestId('sketch-grid');
    const before = await grid.boundingBox();
    await page.getByRole('article', { name: 'One' }).click();
    await page.getByText('1 selected').waitFor();
    await page.getByRole('button', { name: 'Duplicate', exact: true }).waitFor();
    expect(await grid.boundingBox()).toEqual(before);
    expect(await page.getByTestId('picked-tick').count()).toBe(1);
    await page.getByRole('button', { name: 'Cancel' }).click();

    // Tab goes from "Select" to the first card, and Enter opens it.
    const first = await page.getByTestId('sketch-card').first().getAttribute('aria-label');
    await page.getByRole('button', { name: 'Select' }).focus();
    await page.keyboard.press('Tab');
    expect(await page.evaluate(() => document.activeElement?.getAttribute('aria-label'))).toBe(
      first,
    );
    await page.keyboard.press('Enter');
    await page.getByTestId('editor-screen').waitFor();
  });

  it('creates a sketch from a custom size and a reference, bulk-deletes, checks join codes', async () => {
    const page = await openSignedUp(chromium.browser, app.url, 'create@example.com');
    await page.getByRole('button', { name: 'Start sketching' }).click();
    const dialog = page.getByRole('dialog', { name: 'New sketch' });
    // The first preset has the focus, so Enter or Space picks HD at once.
    await dialog.getByRole('button', { name: /^HD/ }).and(page.locator(':focus')).waitFor();
    await dialog.getByRole('button', { name: /Custom/ }).click();
    await dialog.getByLabel('Width (px)').fill('0');
    await dialog.getByLabel('Height (px)').fill('99999');
    await page.getByTestId('reference-file').setInputFiles({
      name: 'notes.txt',
      mimeType: 'text/plain',
      buffer: Buffer.from('hello'),
    });
    await dialog.getByText('Choose a PNG, JPG, or other image file.').waitFor();
    await page.getByTestId('reference-file').setInputFiles({
      name: 'ref.png',
      mimeType: 'image/png',
      buffer: Buffer.from(PNG_1X1, 'base64'),
    });
    await dialog.getByAltText('Reference preview').waitFor();
    await dialog.getByRole('button', { name: 'Continue' }).click();
    await dialog.getByText('Where should it live?').waitFor();
    await dialog.getByRole('button', { name: /^Cloud/ }).click();
    await page.getByTestId('editor-screen').waitFor();
    expect(await page.getByTestId('editor-screen').textContent()).toContain('1280 × 10000');
    await page.getByRole('button', { name: 'Back to library' }).click();

    await storeCloudSketch(app.backend.url, 'create@example.com', 'A');
    await storeCloudSketch(app.backend.url, 'create@example.com', 'B');
    await page.reload();
    await page.getByTestId('sketch-count').filter({ hasText: '2 sketches' }).waitFor();
    await page.getByRole('button', { name: 'Select' }).click();
    await page.getByRole('article', { name: 'A' }).click();
    await page.getByRole('article', { name: 'B' }).click();
    await page.getByText('2 selected').waitFor();
    await page.getByRole('button', { name: 'Delete', exact: true }).click();
    await page.getByRole('dialog', { name: 'Delete 2 sketches?' }).waitFor();
    await page.getByRole('dialog').getByRole('button', { name: 'Delete' }).click();
    await page.getByText('No sketches yet').waitFor();
    expect(await page.getByRole('button', { name: 'Select' }).count()).toBe(0);

    await page.getByRole('button', { name: 'Join live sketch' }).click();
    // The field has the focus, so a pasted link goes straight in.
    await page.getByLabel('Live sketch link or code').and(page.locator(':focus')).waitFor();
    await page.getByLabel('Live sketch link or code').fill('not a code');
    await page.getByRole('button', { name: 'Join live', exact: true }).click();
    await page
      .getByRole('alert')
      .filter({ hasText: 'Paste a live sketch link or 32-character code.' })
      .waitFor();
  });
});
