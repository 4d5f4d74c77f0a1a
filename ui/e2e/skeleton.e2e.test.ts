import { describe, expect, it } from 'vitest';
import { collectPageErrors, openChromium } from './harness';
import { serveApp } from './support/app';
import { openForSuite } from './support/suite';

describe('the built page in Chromium', () => {
  const app = openForSuite(() => serveApp());
  const chromium = openForSuite(openChromium);

  it('starts on the sign-in screen with its fonts and without errors', async () => {
    const page = await chromium.browser.newPage();
    const errors = collectPageErrors(page);

    await page.goto(app.url);
    await page.getByTestId('sign-in-screen').waitFor();
    await page.getByTestId('title-bar').waitFor();
    expect(await page.getByRole('heading').textContent()).toBe('Welcome back');
    const fonts = await page.evaluate(async () => {
      await document.fonts.ready;
      return ['16px "Geist Variable"', '16px kindergarten', '16px uicons-regular-rounded'].map(
        (font) => document.fonts.check(font),
      );
    });
    expect(fonts).toEqual([true, true, true]);
    // Outside the program the title bar is drawn but no update check is made.
    expect(await page.getByRole('dialog', { name: 'Desktop update available' }).count()).toBe(0);
    expect(errors).toEqual([]);
  });

  it('answers unknown paths with the page itself', async () => {
    const page = await chromium.browser.newPage();
    await page.goto(`${app.url}/library/some/deep/link`);
    await page.getByTestId('sign-in-screen').waitFor();
  });
});
