import { describe, expect, it } from 'vitest';
import { collectPageErrors, openChromium } from './harness';
import { fillCredentials, submitSignUp } from './support/account';
import { serveApp } from './support/app';
import { openForSuite } from './support/suite';

describe('signing in against the real backend', () => {
  const app = openForSuite(() => serveApp());
  const confirming = openForSuite(() => serveApp({ backendArgs: ['--confirm-email'] }));
  const chromium = openForSuite(openChromium);

  it('signs up, keeps the session over a reload, signs out and signs in again', async () => {
    const page = await chromium.browser.newPage();
    const errors = collectPageErrors(page);
    await page.goto(app.url);

    await page.getByRole('button', { name: 'Sign up', exact: true }).click();
    expect(await page.getByRole('heading').textContent()).toBe('Create your account');
    await fillCredentials(page, 'ada@example.com', 'secret-password');
    await page.getByRole('button', { name: 'Create account' }).click();
    await page.getByTestId('library-screen').waitFor();
    await page.getByRole('button', { name: 'User menu' }).click();
    expect(await page.getByTestId('signed-in-user').textContent()).toBe('ada@example.com');
    // The drawing core loads and the backend answers: the user menu's foot says so.
    await page
      .getByTestId('about-line')
      .getByText(/^Drawing core \S+ · Backend \S+$/)
      .waitFor();
    await page.getByRole('button', { name: 'User menu' }).click();

    await page.reload();
    await page.getByTestId('library-screen').waitFor();

    await page.getByRole('button', { name: 'User menu' }).click();
    await page.getByRole('menuitem', { name: 'Sign out' }).click();
    await page.getByTestId('sign-in-screen').waitFor();

    await fillCredentials(page, 'ada@example.com', 'wrong-password');
    await page.getByRole('button', { name: 'Log in', exact: true }).click();
    await expect(page.getByTestId('sign-in-error').textContent()).resolves.toBe(
      'Invalid login credentials',
    );
    await fillCredentials(page, 'ada@example.com', 'secret-password');
    await page.getByRole('button', { name: 'Log in', exact: true }).click();
    await page.getByTestId('library-screen').waitFor();
    expect(errors).toEqual([]);
  });

  it('opens a hub over the hidden library and returns to it', async () => {
    const page = await chromium.browser.newPage();
    await page.goto(app.url);
    await fillCredentials(page, 'ada@example.com', 'secret-password');
    await page.getByRole('button', { name: 'Log in', exact: true }).click();
    await page.getByTestId('library-screen').waitFor();
    await page.getByRole('button', { name: 'Vovoz Ede' }).click();
    await page.getByTestId('hub-screen').waitFor();
    expect(await page.getByTestId('library-screen').isVisible()).toBe(false);
    await page
      .getByText(
        'Create brushes, manage your library, and discover what other artists are sharing.',
      )
      .waitFor();
    await page.getByRole('tab', { name: 'Your brushes' }).waitFor();
    await page.getByRole('button', { name: 'Back to library', exact: true }).click();
    await page.getByTestId('library-screen').waitFor();
    expect(await page.getByTestId('hub-screen').count()).toBe(0);
  });

  it('applies the dark theme before the page runs and follows other views', async () => {
    const context = await chromium.browser.newContext();
    const page = await context.newPage();
    await page.goto(app.url);
    await page.evaluate(() => localStorage.setItem('global:theme', 'dark'));
    await page.reload();
    await page.getByTestId('sign-in-screen').waitFor();
    const look = await page.evaluate(() => ({
      dark: document.documentElement.classList.contains('dark'),
      scheme: document.documentElement.style.colorScheme,
      card: getComputedStyle(document.querySelector('main > div') as Element).backgroundColor,
      // Text without a colour of its own (headings) takes the page's foreground.
      text: getComputedStyle(document.body).color,
      cookie: document.cookie,
    }));
    expect(look).toEqual({
      dark: true,
      scheme: 'dark',
      card: 'rgb(18, 18, 18)',
      text: 'rgb(245, 245, 245)',
      cookie: 'quillmoth-theme=dark',
    });

    // A second view of the same storage changes the theme; this one follows.
    const other = await context.newPage();
    await other.goto(app.url);
    await other.evaluate(() => localStorage.setItem('global:theme', 'blue'));
    await page.waitForFunction(() => !document.documentElement.classList.contains('dark'));
    await context.close();
  });

  it('asks a new account to confirm its address when the backend requires it', async () => {
    const page = await chromium.browser.newPage();
    await page.goto(confirming.url);
    await submitSignUp(page, 'new@example.com', 'secret-password');
    await expect(page.getByTestId('sign-in-info').textContent()).resolves.toBe(
      'Check your email to confirm your account, then sign in.',
    );
    expect(await page.getByTestId('sign-in-error').count()).toBe(0);
  });
});
