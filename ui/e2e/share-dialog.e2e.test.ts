// The share dialog in Chromium with operations answered by hand: its states and texts, the copy
// mark, the view count wording, reset with its question, and the share buttons' addresses.
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { serveComponentPage } from './componentPage';
import { openChromium } from './harness';
import type { ShareTestWindow } from './pages/share-dialog/main';
import { openForSuite } from './support/suite';
import { openReadyTab } from './support/tab';

type ShareTest = ShareTestWindow['shareTest'];

const test = <T, A = undefined>(page: Page, read: (shareTest: ShareTest, arg: A) => T, arg?: A) =>
  page.evaluate(
    ({ source, arg }) => {
      const shareTest = (window as unknown as ShareTestWindow).shareTest;
      return (
        new Function('t', 'arg', `return (${source})(t, arg);`) as (
          t: ShareTest,
          a: unknown,
        ) => unknown
      )(shareTest, arg);
    },
    { source: read.toString(), arg },
  ) as Promise<T>;

const link = (token: string, viewCount: number) => ({
  enabled: true,
  token,
  url: `http://web.example/view/${token}`,
  viewCount,
});

describe('the share dialog', () => {
  const site = openForSuite(() => serveComponentPage('share-dialog'));
  const chromium = openForSuite(openChromium);

  const open = async (query: string) => {
    const page = await openReadyTab(chromium.browser, `${site.url}/?${query}`);
    await page.getByRole('dialog', { name: 'Share sketch' }).waitFor();
    return page;
  };
  const callNames = (page: Page) =>
    test(page, (t) => t.calls.map((call) => call.name)) as Promise<string[]>;

  it('asks to save an unsaved sketch first and makes no request', async () => {
    const page = await open('');
    const dialog = page.getByRole('dialog', { name: 'Share sketch' });
    expect(await dialog.textContent()).toContain(
      'Share “Cats & dogs” with a public view-only link.' +
        'Save this sketch first. The public link shows your latest saved version.',
    );
    expect(await callNames(page)).toEqual([]);
    await page.close();
  });

  it('switches a cloud link on, copies it, counts views and resets it after asking', async () => {
    const page = await open('sketch=cloud-1');
    const dialog = page.getByRole('dialog', { name: 'Share sketch' });
    await dialog.getByText('Preparing link…').waitFor();
    await test(page, (t) => t.answer(0, { enabled: false, token: 'old', url: null, viewCount: 0 }));
    await expect.poll(() => callNames(page)).toEqual(['cloudLink', 'enableCloudLink']);
    await test(page, (t, l) => t.answer(1, l), link('aa', 1));
    expect(await dialog.getByTestId('share-url').textContent()).toBe('http://web.example/view/aa');
    expect(await dialog.getByTestId('share-views').textContent()).toBe('Viewed 1 time');
    expect(await dialog.textContent()).toContain('already in your web library');

    await dialog.getByRole('button', { name: 'Copy link' }).click();
    await dialog.getByRole('button', { name: 'Copied!' }).waitFor();
    expect(await test(page, (t) => t.copied)).toEqual(['http://web.example/view/aa']);
    await test(page, (t) => {
      t.clipboardFails = true;
    });
    await dialog.getByRole('button', { name: 'Copied!' }).click();
    await dialog.getByText('Could not copy the link.').waitFor();

    await dialog.getByRole('button', { name: 'Share on X' }).click();
    await dialog.getByRole('button', { name: 'Share on Email' }).click();
    expect(await test(page, (t) => t.opened)).toEqual([
      'https://x.com/intent/tweet?url=http%3A%2F%2Fweb.example%2Fview%2Faa' +
        '&text=Check%20out%20my%20sketch%20%22Cats%20%26%20dogs%22%20on%20Quillmoth',
      'mailto:?subject=Sketch%3A%20Cats%20%26%20dogs' +
        '&body=View%20my%20sketch%20on%20Quillmoth%3A%0Ahttp%3A%2F%2Fweb.example%2Fview%2Faa',
    ]);

    await dialog.getByRole('button', { name: 'Reset link' }).click();
    await dialog.getByRole('button', { name: 'Cancel' }).click();
    expect(await callNames(page)).toHaveLength(2);
    await dialog.getByRole('button', { name: 'Reset link' }).click();
    await dialog.getByRole('button', { name: 'Reset', exact: true }).click();
    expect(await callNames(page)).toEqual(['cloudLink', 'enableCloudLink', 'resetCloudLink']);
    expect(await dialog.getByRole('button', { name: 'Reset link' }).isDisabled()).toBe(true);
    await test(page, (t, l) => t.answer(2, l), link('bb', 2));
    expect(await dialog.getByTestId('share-url').textContent()).toBe('http://web.example/view/bb');
    expect(await dialog.getByTestId('share-views').textContent()).toBe('Viewed 2 times');

    await dialog.getByRole('button', { name: 'Reset link' }).click();
    await dialog.getByRole('button', { name: 'Reset', exact: true }).click();
    await test(page, (t) => t.fail(3, new Error('')));
    await dialog.getByText('Could not reset the link.').waitFor();
    expect(await dialog.getByTestId('share-url').textContent()).toBe('http://web.example/view/bb');
    await page.close();
  });

  it('publishes a local sketch’s still and shows failures in their own words or the fallback', async () => {
    const page = await open('sketch=local-1&local=1');
    await expect.poll(() => callNames(page)).toEqual(['publishLocalStill']);
    expect(await test(page, (t) => t.calls[0]?.args)).toEqual([
      {
        localKey: 'local-1',
        title: 'Cats & dogs',
        snapshot: 'data:image/jpeg;base64,AA==',
        thumbnail: 'data:image/jpeg;base64,BB==',
        width: 64,
        height: 48,
      },
      { rotateToken: false },
    ]);
    await test(page, (t) => t.fail(0, 'Invalid still'));
    const dialog = page.getByRole('dialog', { name: 'Share sketch' });
    await dialog.getByText('Invalid still').waitFor();
    await dialog.getByRole('button', { name: 'Close' }).click();
    await page.getByTestId('closed').waitFor();

    const again = await open('sketch=local-1&local=1');
    await expect.poll(() => callNames(again)).toEqual(['publishLocalStill']);
    await test(again, (t) => t.fail(0, {}));
    await again.getByText('Could not load link.').waitFor();
    await again.close();
    await page.close();
  });
});
