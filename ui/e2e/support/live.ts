// Live sessions as the end-to-end runs open them: joining by the token of the host's active
// session, and the sketch exported as a participant downloads it.
import fs from 'node:fs';
import type { Page } from 'playwright-core';
import { signInThroughClientLibrary } from './account';
import { waitForEditor } from './editor';

/** `page` joins the active session of the host signed up as `hostEmail`, by its token. */
export async function joinLiveByToken(page: Page, backendUrl: string, hostEmail: string) {
  const { supabase } = await signInThroughClientLibrary(backendUrl, hostEmail);
  const { data } = await supabase
    .from('sketch_live_sessions')
    .select('token')
    .eq('status', 'active')
    .single();
  await page.getByRole('button', { name: 'Join live sketch' }).click();
  await page.getByLabel('Live sketch link or code').fill((data as { token: string }).token);
  await page.getByRole('button', { name: 'Join live', exact: true }).click();
  await waitForEditor(page);
  await page.getByRole('region', { name: 'Live sketch session' }).waitFor();
}

/** The sketch exported as PNG through the editor's menu, as the user downloads it. */
export async function exportPng(page: Page): Promise<Buffer> {
  await page.getByRole('button', { name: 'More' }).click();
  const [download] = await Promise.all([
    page.waitForEvent('download'),
    page.getByRole('menuitem', { name: /^png/i }).click(),
  ]);
  return fs.readFileSync(await download.path());
}
