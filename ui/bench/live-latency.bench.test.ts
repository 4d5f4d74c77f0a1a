// Live drawing latency over loopback in Chromium: from a pointer press on the host's page to the
// pixels of that point on the guest's canvas, against the floor, the one-way time of a bare
// broadcast between two clients of the same realtime service. Goal: the live path adds at most
// one display frame (16.7 ms) to the floor at the median.
import type { Page } from 'playwright-core';
import { describe, it } from 'vitest';
import { openChromium } from '../e2e/harness';
import { openSignedUp, signInThroughClientLibrary } from '../e2e/support/account';
import { serveApp } from '../e2e/support/app';
import { createCloudSketch, waitForEditor } from '../e2e/support/editor';
import { openForSuite } from '../e2e/support/suite';

const HOST = 'bench-host@example.com';
const GUEST = 'bench-guest@example.com';
const SAMPLES = 40;
const FRAME_MS = 1000 / 60;

interface Spread {
  median: number;
  p95: number;
}

function spread(values: number[]): Spread {
  const sorted = [...values].sort((a, b) => a - b);
  const at = (q: number) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))] ?? 0;
  return { median: at(0.5), p95: at(0.95) };
}

const now = () => performance.timeOrigin + performance.now();

/** One-way times of bare broadcasts between two clients signed in as the host and the guest. */
async function broadcastFloor(backendUrl: string): Promise<number[]> {
  const sender = await signInThroughClientLibrary(backendUrl, HOST);
  const receiver = await signInThroughClientLibrary(backendUrl, GUEST);
  const name = `bench-floor-${Math.random().toString(16).slice(2)}`;
  const times: number[] = [];
  let arrived: (() => void) | null = null;
  const inbound = receiver.supabase.channel(name).on('broadcast', { event: 'ping' }, (message) => {
    times.push(now() - (message.payload as { sent: number }).sent);
    arrived?.();
  });
  const outbound = sender.supabase.channel(name);
  await Promise.all(
    [inbound, outbound].map(
      (channel) =>
        new Promise<void>((resolve) =>
          channel.subscribe((status) => {
            if (status === 'SUBSCRIBED') resolve();
          }),
        ),
    ),
  );
  for (let i = 0; i < SAMPLES; i++) {
    const received = new Promise<void>((resolve) => (arrived = resolve));
    await outbound.send({ type: 'broadcast', event: 'ping', payload: { sent: now() } });
    await received;
  }
  await sender.supabase.removeAllChannels();
  await receiver.supabase.removeAllChannels();
  return times;
}

/**
 * On the guest: resolves with the time at which the shown canvas turns dark at document point
 * (x, y), looking once per display frame.
 */
function watchPixel(guest: Page, x: number, y: number): Promise<number> {
  return guest.evaluate(
    ([docX, docY]) =>
      new Promise<number>((resolve) => {
        const canvas = document.querySelector<HTMLCanvasElement>('[data-testid=sketch-canvas]');
        const holder = document.querySelector<HTMLElement>('[data-testid=canvas-holder]');
        const zoom = Number(
          document.querySelector('[data-testid=editor-screen]')?.getAttribute('data-zoom'),
        );
        const probe = document.createElement('canvas').getContext('2d', {
          willReadFrequently: true,
        });
        if (!canvas || !holder || !probe) throw new Error('no canvas to watch');
        const look = () => {
          const place = holder.getBoundingClientRect();
          const shown = canvas.getBoundingClientRect();
          const clientX = place.left + (docX + 0.5) * zoom;
          const clientY = place.top + (docY + 0.5) * zoom;
          const px = ((clientX - shown.left) * canvas.width) / shown.width;
          const py = ((clientY - shown.top) * canvas.height) / shown.height;
          probe.clearRect(0, 0, 1, 1);
          probe.drawImage(canvas, px, py, 1, 1, 0, 0, 1, 1);
          const [r = 255, g = 255, b = 255, a = 0] = probe.getImageData(0, 0, 1, 1).data;
          if (a > 0 && r + g + b < 300) resolve(performance.timeOrigin + performance.now());
          else requestAnimationFrame(look);
        };
        look();
      }),
    [x, y] as const,
  );
}

/** On the host: a short press at document point (x, y); answers when it was pressed. */
function pressAt(host: Page, x: number, y: number): Promise<number> {
  return host.evaluate(
    ([docX, docY]) => {
      const canvas = document.querySelector<HTMLCanvasElement>('[data-testid=sketch-canvas]');
      const holder = document.querySelector<HTMLElement>('[data-testid=canvas-holder]');
      const zoom = Number(
        document.querySelector('[data-testid=editor-screen]')?.getAttribute('data-zoom'),
      );
      if (!canvas || !holder) throw new Error('no canvas to press');
      const place = holder.getBoundingClientRect();
      const at = (dx: number) => ({
        clientX: place.left + (docX + dx) * zoom,
        clientY: place.top + docY * zoom,
        pointerId: 1,
        pointerType: 'mouse',
        isPrimary: true,
        pressure: 0.5,
        bubbles: true,
        cancelable: true,
      });
      const sent = performance.timeOrigin + performance.now();
      canvas.dispatchEvent(new PointerEvent('pointerdown', { ...at(0), button: 0, buttons: 1 }));
      canvas.dispatchEvent(new PointerEvent('pointermove', { ...at(1), button: -1, buttons: 1 }));
      canvas.dispatchEvent(new PointerEvent('pointerup', { ...at(1), button: 0, buttons: 0 }));
      return sent;
    },
    [x, y] as const,
  );
}

async function openSession(
  appUrl: string,
  backendUrl: string,
  browser: Parameters<typeof openSignedUp>[0],
) {
  const [host, guest] = await Promise.all([
    openSignedUp(browser, appUrl, HOST),
    openSignedUp(browser, appUrl, GUEST),
  ]);
  await createCloudSketch(host, 400, 300);
  await host.getByRole('button', { name: 'Start a live sketch session (beta)' }).click();
  await host.getByRole('region', { name: 'Live sketch session' }).waitFor();
  await host
    .getByRole('dialog', { name: 'Invite to live sketch' })
    .getByRole('button', { name: 'Close' })
    .click();
  const { supabase } = await signInThroughClientLibrary(backendUrl, HOST);
  const { data } = await supabase
    .from('sketch_live_sessions')
    .select('token')
    .eq('status', 'active')
    .single();
  await guest.getByRole('button', { name: 'Join live sketch' }).click();
  await guest.getByLabel('Live sketch link or code').fill((data as { token: string }).token);
  await guest.getByRole('button', { name: 'Join live', exact: true }).click();
  await waitForEditor(guest);
  await guest.getByRole('region', { name: 'Live sketch session' }).waitFor();
  return { host, guest };
}

const line = (label: string, value: Spread) =>
  `  ${label} median ${value.median.toFixed(1)} ms, p95 ${value.p95.toFixed(1)} ms`;

describe('live drawing latency over loopback', () => {
  const app = openForSuite(() => serveApp({ webApiOnBackend: true }));
  const chromium = openForSuite(openChromium);

  it('host pointer press to guest pixels, against a bare broadcast', async () => {
    const { host, guest } = await openSession(app.url, app.backend.url, chromium.browser);
    const floor = spread(await broadcastFloor(app.backend.url));
    const times: number[] = [];
    for (let i = 0; i < SAMPLES; i++) {
      const x = 20 + (i % 10) * 36;
      const y = 20 + Math.floor(i / 10) * 60;
      const seen = watchPixel(guest, x, y);
      const pressed = await pressAt(host, x, y);
      times.push((await seen) - pressed);
    }
    const live = spread(times);
    console.log(
      `live drawing latency, ${SAMPLES} presses on a 400 × 300 sketch:\n` +
        `${line('bare broadcast (floor)', floor)}\n` +
        `${line('host press -> guest pixels', live)}\n` +
        `  the live path adds ${(live.median - floor.median).toFixed(1)} ms to the floor at the ` +
        `median (goal <= ${FRAME_MS.toFixed(1)} ms, one display frame)`,
    );
  });
});
