import { it } from 'vitest';
import { serveComponentPage } from './componentPage';
import { openChromium } from './harness';

it('shots', async () => {
  const site = await serveComponentPage('brush-creator');
  const chromium = await openChromium();
  for (const dark of [false, true]) {
    const page = await chromium.browser.newPage({ viewport: { width: 1280, height: 900 } });
    page.on('pageerror', (e) => console.log('PAGEERROR', e.message));
    await page.goto(`${site.url}/?dark=${dark ? 1 : 0}`);
    await page.getByText('Brush Creator', { exact: true }).first().waitFor();
    for (const label of ['Stroke path', 'Taper', 'Shape', 'Grain', 'Color dynamics', 'Dynamics', 'Properties', 'About this brush']) {
      await page.getByRole('button', { name: label, exact: true }).click();
      await page.waitForTimeout(150);
      await page.screenshot({ path: `/tmp/i27-shots/${label.replace(/ /g, '-')}-${dark ? 'dark' : 'light'}.png`, fullPage: true });
    }
    await page.close();
  }
  await chromium.close();
  await site.close();
});
