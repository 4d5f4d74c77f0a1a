// Google sign-in as the page does it inside the program: the host's bridge is stood in for by a
// small script that records what the page asks of it; the test plays the system browser through
// the backend's consent page and hands the loopback callback back as the host would.
import type { Browser, Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { openChromium } from './harness';
import { serveApp } from './support/app';
import { openForSuite } from './support/suite';

const LOOPBACK = 'http://127.0.0.1:19847/callback';

/** Injected before the page runs: the host marker, invoke and events, with calls recorded. */
function standInHost() {
  type Listener = (event: { event: string; payload: unknown }) => void;
  const listeners = new Map<string, Listener[]>();
  const store: { verifier: string | null } = { verifier: null };
  const opened: string[] = [];
  const answers: Record<string, (args: Record<string, unknown>) => unknown> = {
    'shell:opener.open_url': (args) => void opened.push(String(args.url)),
    'shell:deep_link.get_current': () => null,
    save_oauth_pkce: (args) => void (store.verifier = String(args.verifier)),
    clear_oauth_pkce: () => void (store.verifier = null),
    load_oauth_pkce: () => store.verifier,
  };
  Object.assign(window, {
    __QUILLMOTH_HOST__: true,
    __testHost: { opened, store },
    __QUILLMOTH_INTERNALS__: {
      invoke: (name: string, args: Record<string, unknown> = {}) => {
        const answer = answers[name];
        return answer ? Promise.resolve(answer(args) ?? null) : Promise.reject(`${name} refused`);
      },
      listen: (event: string, callback: Listener) => {
        listeners.set(event, [...(listeners.get(event) ?? []), callback]);
        return () =>
          listeners.set(
            event,
            (listeners.get(event) ?? []).filter((c) => c !== callback),
          );
      },
      dispatch: (event: string, payload: unknown) => {
        for (const callback of listeners.get(event) ?? []) callback({ event, payload });
      },
    },
  });
}

async function openedUrls(page: Page): Promise<string[]> {
  return page.evaluate(
    () => (window as unknown as { __testHost: { opened: string[] } }).__testHost.opened,
  );
}

/** Hands the loopback callback URL to the page, as the host does when the browser reaches it. */
async function handBackCallback(page: Page, url: string): Promise<void> {
  await page.evaluate((callback) => {
    const internals = (
      window as unknown as { __QUILLMOTH_INTERNALS__: { dispatch(e: string, p: unknown): void } }
    ).__QUILLMOTH_INTERNALS__;
    internals.dispatch('oauth-callback', callback);
  }, url);
}

/** Follows the authorize URL through the consent page; answers the loopback callback URL. */
async function playBrowser(browser: Browser, authorizeUrl: string): Promise<string> {
  const tab = await browser.newPage();
  let callback = '';
  await tab.route(`${LOOPBACK}**`, async (route) => {
    callback = route.request().url();
    await route.fulfill({ status: 200, body: 'You can close this tab.' });
  });
  await tab.goto(authorizeUrl);
  // The stand-in makes the Google identity on first use, with this password.
  await tab.locator('#password').fill('google-secret');
  await tab.locator('#continue').click();
  await tab.waitForURL(`${LOOPBACK}**`);
  await tab.close();
  return callback;
}

describe('Google sign-in through the loopback callback', () => {
  const app = openForSuite(() => serveApp());
  const chromium = openForSuite(openChromium);

  it('opens the authorize URL, exchanges the returned code and shows the signed-in shell', async () => {
    const page = await chromium.browser.newPage();
    await page.addInitScript(standInHost);
    await page.goto(app.url);
    await page.getByRole('button', { name: 'Log in with Google' }).click();
    await expect(page.getByTestId('sign-in-info').textContent()).resolves.toBe(
      "Finish signing in with Google in your browser. This window will update when you're done.",
    );
    expect(await page.getByRole('button', { name: 'Waiting for Google…' }).isDisabled()).toBe(true);
    const [authorizeUrl] = await openedUrls(page);
    const query = new URL(authorizeUrl ?? '').searchParams;
    expect(query.get('code_challenge_method')).toBe('s256');
    expect(query.get('redirect_to')).toBe(LOOPBACK);

    const callback = await playBrowser(chromium.browser, authorizeUrl ?? '');
    expect(new URL(callback).searchParams.get('code')).toBeTruthy();
    await handBackCallback(page, callback);
    await page.getByTestId('library-screen').waitFor();
    // The flow ended: the host's store holds no verifier any more.
    expect(
      await page.evaluate(
        () =>
          (window as unknown as { __testHost: { store: { verifier: unknown } } }).__testHost.store
            .verifier,
      ),
    ).toBeNull();
  });

  it('gives up waiting after 180 seconds with the redirect hint', async () => {
    const page = await chromium.browser.newPage();
    await page.clock.install();
    await page.addInitScript(standInHost);
    await page.goto(app.url);
    await page.getByRole('button', { name: 'Log in with Google' }).click();
    await page.getByTestId('sign-in-info').waitFor();
    await page.clock.fastForward(179_000);
    expect(await page.getByTestId('sign-in-error').count()).toBe(0);
    await page.clock.fastForward(1_000);
    await expect(page.getByTestId('sign-in-error').textContent()).resolves.toBe(
      'Sign-in timed out. Add http://127.0.0.1:19847/callback to Supabase → Authentication → URL Configuration → Additional Redirect URLs, then try again.',
    );
    expect(await page.getByRole('button', { name: 'Log in with Google' }).isEnabled()).toBe(true);
  });

  it('shows the error of a refused callback and stops waiting', async () => {
    const page = await chromium.browser.newPage();
    await page.addInitScript(standInHost);
    await page.goto(app.url);
    await page.getByRole('button', { name: 'Log in with Google' }).click();
    await page.getByTestId('sign-in-info').waitFor();
    await handBackCallback(
      page,
      `${LOOPBACK}?error=access_denied&error_description=The+user+said+no`,
    );
    await expect(page.getByTestId('sign-in-error').textContent()).resolves.toBe('The user said no');
    await page.getByRole('button', { name: 'Log in with Google' }).waitFor();
    expect(await page.getByTestId('sign-in-info').count()).toBe(0);
  });
});
