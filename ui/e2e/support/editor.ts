// The editor screen as the page opens it.
import type { Page } from 'playwright-core';

/** Waits until the editor is ready and has loaded its sketch. */
export async function waitForEditor(page: Page) {
  await page.waitForSelector('[data-testid=editor-screen][data-ready=true]');
  await page.getByText('Opening sketch…').waitFor({ state: 'detached' });
}

/** From the library: a new cloud sketch of a custom size, opened in the editor. */
export async function createCloudSketch(page: Page, width: number, height: number) {
  await page.getByRole('button', { name: 'Start sketching' }).click();
  const dialog = page.getByRole('dialog', { name: 'New sketch' });
  await dialog.getByRole('button', { name: /Custom/ }).click();
  await dialog.getByLabel('Width (px)').fill(String(width));
  await dialog.getByLabel('Height (px)').fill(String(height));
  await dialog.getByRole('button', { name: 'Continue' }).click();
  await dialog.getByRole('button', { name: /^Cloud/ }).click();
  await waitForEditor(page);
}
