// Drawing together in the editor against the real backend, with three people signed in: the
// host of a cloud sketch starts a session and invites one guest by e-mail (the invite pops up and
// accepting joins), a third joins by the session link; cursors appear and expire; the host removes
// the third, who returns to the library; a shared sketch reaches that library through the inbox;
// the host ends the session for everyone and can start again.
import fs from 'node:fs';
import type { Page } from 'playwright-core';
import { beforeAll, describe, expect, it } from 'vitest';
import { openChromium } from './harness';
import { openSignedUp, signInThroughClientLibrary } from './support/account';
import { serveApp } from './support/app';
import { createCloudSketch, waitForEditor } from './support/editor';
import { exportPng } from './support/live';
import { openForSuite } from './support/suite';

const START = 'Start a live sketch session (beta)';
const HOST = 'live-host@example.com';
const GUEST = 'live-guest@example.com';
const THIRD = 'live-third@example.com';

const sessionBar = (page: Page) => page.getByRole('region', { name: 'Live sketch session' });
const inviteDialog = (page: Page) => page.getByRole('dialog', { name: 'Invite to live sketch' });

async function participantNames(page: Page): Promise<string[]> {
  await page.getByRole('button', { name: 'Show everyone in this session' }).click();
  const list = page.getByRole('dialog', { name: 'Session participants' });
  const names = await list.getByTestId('participant-name').allTextContents();
  await page.keyboard.press('Escape');
  return names;
}

/** A stroke through document points, drawn with the mouse at the page's zoom. */
async function stroke(page: Page, points: readonly [number, number][]) {
  const box = await page.getByTestId('canvas-holder').boundingBox();
  const zoom = Number(await page.getByTestId('editor-screen').getAttribute('data-zoom'));
  if (!box) throw new Error('no canvas');
  const at = ([x, y]: readonly [number, number]) => [box.x + x * zoom, box.y + y * zoom] as const;
  const [first, ...rest] = points.map(at);
  if (!first) return;
  await page.mouse.move(...first);
  await page.mouse.down();
  for (const point of rest) await page.mouse.move(...point, { steps: 4 });
  await page.mouse.up();
}

/** The web API as another client calls it, with the host's access token. */
async function hostWebApi(backendUrl: string, path: string, body: Record<string, unknown>) {
  const { supabase } = await signInThroughClientLibrary(backendUrl, HOST);
  const { data } = await supabase.auth.getSession();
  const answer = await fetch(`${backendUrl}${path}`, {
    method: 'POST',
    headers: {
      Authorization: `Bearer ${data.session?.access_token ?? ''}`,
      'Content-Type': 'application/json',
    },
    body: JSON.stringify(body),
  });
  return { supabase, answer: (await answer.json()) as Record<string, unknown> };
}

describe('drawing together in the editor', () => {
  const app = openForSuite(() => serveApp({ webApiOnBackend: true }));
  const chromium = openForSuite(openChromium);
  let host: Page;
  let guest: Page;
  let third: Page;

  beforeAll(async () => {
    const open = (email: string) => openSignedUp(chromium.browser, app.url, email);
    [host, guest, third] = await Promise.all([open(HOST), open(GUEST), open(THIRD)]);
    await createCloudSketch(host, 600, 300);
  }, 180_000);

  it('takes a guest in by an e-mail invite and a third by the session link', async () => {
    // The new sketch is saved first, so it has a cloud id to host a session.
    await host.getByRole('button', { name: START }).click();
    await sessionBar(host).waitFor();
    const dialog = inviteDialog(host);
    await dialog.getByLabel('Email address').fill(GUEST);
    await dialog.getByRole('button', { name: 'Send invite' }).click();
    await dialog.getByText('Invite sent!').waitFor();
    expect(await dialog.textContent()).toContain(`It was sent to ${GUEST}.`);
    await dialog.getByRole('button', { name: 'Done' }).click();

    const popup = guest.getByRole('dialog', { name: 'Live sketch invite (beta)' });
    await popup.getByText('live-host invited you to draw together live').waitFor();
    await popup.getByRole('button', { name: /Join live/ }).click();
    await waitForEditor(guest);
    await sessionBar(guest).waitFor();
    expect(await guest.getByRole('button', { name: START }).count()).toBe(0);
    expect(
      await sessionBar(guest)
        .getByRole('button', { name: /Invite/ })
        .count(),
    ).toBe(0);

    await sessionBar(host).getByRole('button', { name: 'Invite to live session' }).click();
    await dialog.getByText('live-guest is already in this session').waitFor();
    await dialog.getByRole('tab', { name: 'Session link' }).click();
    const link = (await dialog.locator('code').textContent()) ?? '';
    expect(link).toMatch(/\/sketch\/live\/[0-9a-f]{32}$/);
    await dialog.getByRole('button', { name: 'Close' }).click();

    await third.getByRole('button', { name: 'Join live sketch' }).click();
    await third.getByLabel('Live sketch link or code').fill(link);
    await third.getByRole('button', { name: 'Join live', exact: true }).click();
    await waitForEditor(third);
    await sessionBar(third).waitFor();
    await expect
      .poll(() => participantNames(host))
      .toEqual(['live-guest', 'live-third', 'live-hostYou']);
  });

  it('draws the same picture on both canvases when both draw', async () => {
    const tools = (page: Page) => page.getByRole('navigation', { name: 'Tools' });
    // Remote events arrive a little later: the two exports agree once both have applied all.
    const same = async () => {
      const [mine, theirs] = [await exportPng(host), await exportPng(guest)];
      if (process.env.QUILLMOTH_LIVE_PNGS) {
        fs.writeFileSync(`${process.env.QUILLMOTH_LIVE_PNGS}/host.png`, mine);
        fs.writeFileSync(`${process.env.QUILLMOTH_LIVE_PNGS}/guest.png`, theirs);
      }
      return mine.equals(theirs);
    };
    // At the same time, each in tiles of its own (the engine's tiles are 256 pixels wide).
    await Promise.all([
      stroke(host, [
        [20, 20],
        [120, 40],
        [60, 160],
      ]),
      stroke(guest, [
        [320, 90],
        [420, 230],
        [560, 100],
      ]),
    ]);
    await expect.poll(same, { timeout: 20_000 }).toBe(true);

    // A new layer with a text and pencil strokes from the host, who undoes the last one.
    await host
      .getByRole('complementary', { name: 'Layers' })
      .getByRole('button', { name: 'Add layer' })
      .click();
    await tools(host).getByRole('button', { name: 'Text' }).click();
    await stroke(host, [[40, 220]]);
    await host.getByRole('textbox', { name: 'Text' }).waitFor();
    await host.keyboard.type('Hello');
    await host.keyboard.press('Enter');
    await host.getByRole('textbox', { name: 'Text' }).waitFor({ state: 'detached' });
    await tools(host).getByRole('button', { name: 'Pen' }).click();
    await tools(host).getByRole('button', { name: 'Pen' }).click();
    await host.getByRole('menuitemradio', { name: 'Pencil' }).click();
    await stroke(host, [
      [150, 200],
      [230, 280],
    ]);
    await stroke(host, [
      [60, 120],
      [200, 110],
    ]);
    await host.getByRole('button', { name: 'Undo' }).click();
    await stroke(guest, [
      [330, 250],
      [520, 270],
    ]);
    await expect.poll(same, { timeout: 20_000 }).toBe(true);

    await tools(guest).getByRole('button', { name: 'Fill' }).click();
    await stroke(guest, [[10, 280]]);
    await expect.poll(same, { timeout: 20_000 }).toBe(true);
  });

  it('shows a guest’s cursor to the host at the document position, then lets it expire', async () => {
    const canvas = guest.getByTestId('sketch-canvas');
    const box = await canvas.boundingBox();
    const guestZoom = Number(await guest.getByTestId('editor-screen').getAttribute('data-zoom'));
    if (!box) throw new Error('the guest has no canvas');
    await guest.mouse.move(box.x + 60 * guestZoom, box.y + 40 * guestZoom);
    await guest.mouse.move(box.x + 80 * guestZoom, box.y + 50 * guestZoom);

    const cursor = host.locator('[data-remote-cursor]');
    await cursor.waitFor();
    expect(await cursor.textContent()).toBe('live-guest');
    const hostZoom = Number(await host.getByTestId('editor-screen').getAttribute('data-zoom'));
    const holder = await host.getByTestId('canvas-holder').boundingBox();
    const tip = await cursor.boundingBox();
    expect(tip && holder).toBeTruthy();
    expect(Math.abs((tip?.x ?? 0) - (holder?.x ?? 0) - 80 * hostZoom)).toBeLessThan(1.5);
    expect(Math.abs((tip?.y ?? 0) - (holder?.y ?? 0) - 50 * hostZoom)).toBeLessThan(1.5);
    // Not heard of for five seconds, it goes at the next sweep.
    await cursor.waitFor({ state: 'detached', timeout: 15_000 });
  });

  it('lets the host remove the third, who returns to the library', async () => {
    await host.getByRole('button', { name: 'Show everyone in this session' }).click();
    await host.getByRole('button', { name: 'Remove live-third from session' }).click();
    await third.getByRole('button', { name: 'Join live sketch' }).waitFor();
    await expect.poll(() => participantNames(host)).toEqual(['live-guest', 'live-hostYou']);
    expect(await participantNames(guest)).toEqual(['live-host', 'live-guestYou']);
  });

  it('brings a shared sketch into the recipient’s library through the inbox', async () => {
    const { supabase } = await signInThroughClientLibrary(app.backend.url, HOST);
    const { data } = await supabase.from('sketches').select('id').single();
    const sketchId = (data as { id: string }).id;
    const { answer } = await hostWebApi(app.backend.url, '/api/desktop/inbox', {
      action: 'share',
      sketchId,
      email: THIRD,
    });
    expect(answer.error).toBeUndefined();
    const popup = third.getByRole('dialog', { name: 'Shared sketch' });
    await popup.getByText('Shared by live-host').waitFor();
    await popup.getByRole('button', { name: 'Accept' }).click();
    await popup.waitFor({ state: 'detached' });
    await third.getByTestId('sketch-card').first().waitFor();
    expect(await third.getByTestId('sketch-title').allTextContents()).toEqual(['Untitled sketch']);
  });

  it('ends for everyone when the host ends it, and the host can start again', async () => {
    await sessionBar(host).getByRole('button', { name: 'Live session options' }).click();
    await host.getByRole('menuitem', { name: 'End session for everyone' }).click();
    await host.getByRole('button', { name: START }).waitFor();
    await guest.getByRole('button', { name: 'Join live sketch' }).waitFor();

    await host.getByRole('button', { name: START }).click();
    await sessionBar(host).waitFor();
  });
});
