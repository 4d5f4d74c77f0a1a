// Test pages opened in Chromium tabs once they say they are ready (body[data-ready="true"]).
import type { Browser, Page, ViewportSize } from 'playwright-core';
import { openChromium, serveBuiltPage } from '../harness';
import { openWithCleanup, type Closable } from './cleanup';

export interface TabOptions {
  viewport?: ViewportSize;
  /** Runs on the new tab before it loads the page, for listeners that must see the load. */
  beforeLoad?: (page: Page) => void;
}

/** Opens `url` in a new tab and waits until the page has marked itself ready. */
export async function openReadyTab(
  browser: Browser,
  url: string,
  { viewport, beforeLoad }: TabOptions = {},
): Promise<Page> {
  const page = await browser.newPage(viewport ? { viewport } : {});
  beforeLoad?.(page);
  await page.goto(url);
  await page.waitForSelector('body[data-ready="true"]', { state: 'attached' });
  return page;
}

export interface OpenTab extends Closable {
  page: Page;
}

/** A page built by `build`, served and ready in a tab of a Chromium of its own. */
export function openBuiltPageTab(
  build: () => Promise<string>,
  options: TabOptions = {},
): Promise<OpenTab> {
  return openWithCleanup(async (onClose) => {
    const site = await serveBuiltPage(await build());
    onClose(() => site.close());
    const chromium = await openChromium();
    onClose(() => chromium.close());
    return { page: await openReadyTab(chromium.browser, site.url, options) };
  });
}
