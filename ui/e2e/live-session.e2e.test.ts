// A live session in the editor against the real backend: the host of a cloud sketch starts one,
// a guest joins it by the session link, the host ends it for everyone (the guest returns to the
// library), and the host can start again.
import { describe, expect, it } from 'vitest';
import { openChromium } from './harness';
import { openSignedUp, signInThroughClientLibrary } from './support/account';
import { serveApp } from './support/app';
import { createCloudSketch, waitForEditor } from './support/editor';
import { openForSuite } from './support/suite';

const START = 'Start a live sketch session (beta)';
const HOST = 'live-host@example.com';

describe('a live session in the editor', () => {
  const app = openForSuite(() => serveApp({ webApiOnBackend: true }));
  const chromium = openForSuite(openChromium);

  it(
    'takes a guest in by link and ends for both; the host can start again',
    { timeout: 240_000 },
    async () => {
      const host = await openSignedUp(chromium.browser, app.url, HOST);
      await createCloudSketch(host, 200, 150);
      const bar = host.getByRole('region', { name: 'Live sketch session' });
      // The new sketch is saved first, so it has a cloud id to host a session.
      await host.getByRole('button', { name: START }).click();
      await bar.waitFor();
      // Starting opens the invite dialog.
      await host
        .getByRole('dialog', { name: 'Invite to live sketch' })
        .getByRole('button', { name: 'Close' })
        .click();

      const { supabase } = await signInThroughClientLibrary(app.backend.url, HOST);
      const { data } = await supabase
        .from('sketch_live_sessions')
        .select('token')
        .eq('status', 'active')
        .single();
      const token = (data as { token: string }).token;
      const guest = await openSignedUp(chromium.browser, app.url, 'live-guest@example.com');
      await guest.getByRole('button', { name: 'Join live sketch' }).click();
      await guest
        .getByLabel('Live sketch link or code')
        .fill(`http://example.invalid/sketch/live/${token}`);
      await guest.getByRole('button', { name: 'Join live', exact: true }).click();
      await waitForEditor(guest);
      const guestBar = guest.getByRole('region', { name: 'Live sketch session' });
      await guestBar.waitFor();
      expect(await guest.getByRole('button', { name: START }).count()).toBe(0);

      await bar.getByRole('button', { name: 'Live session options' }).click();
      await host.getByRole('menuitem', { name: 'End session for everyone' }).click();
      await host.getByRole('button', { name: START }).waitFor();
      await guest.getByRole('button', { name: 'Join live sketch' }).waitFor();

      await host.getByRole('button', { name: START }).click();
      await bar.waitFor();
      await host.close();
      await guest.close();
    },
  );
});
