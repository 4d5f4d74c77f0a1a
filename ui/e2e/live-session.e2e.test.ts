// A live session in the editor against the real backend: the host of a cloud sketch starts one,
// ends it for everyone from the session menu, and can start again.
import { describe, it } from 'vitest';
import { openChromium } from './harness';
import { openSignedUp } from './support/account';
import { serveApp } from './support/app';
import { createCloudSketch } from './support/editor';
import { openForSuite } from './support/suite';

const START = 'Start a live sketch session (beta)';

describe('a live session in the editor', () => {
  const app = openForSuite(() => serveApp({ webApiOnBackend: true }));
  const chromium = openForSuite(openChromium);

  it(
    'starts for the host of a new cloud sketch, ends, and starts again',
    { timeout: 240_000 },
    async () => {
      const host = await openSignedUp(chromium.browser, app.url, 'live-host@example.com');
      await createCloudSketch(host, 200, 150);
      const bar = host.getByRole('region', { name: 'Live sketch session' });
      for (let round = 0; round < 2; round += 1) {
        // The new sketch is saved first, so it has a cloud id to host a session.
        await host.getByRole('button', { name: START }).click();
        await bar.waitFor();
        await bar.getByRole('button', { name: 'Live session options' }).click();
        await host.getByRole('menuitem', { name: 'End session for everyone' }).click();
        await host.getByRole('button', { name: START }).waitFor();
      }
      await host.close();
    },
  );
});
