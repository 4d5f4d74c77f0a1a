// Live drawing latency over loopback in Chromium: from a pointer press on the host's page to the
// pixels of that point on the guest's canvas, against the floor, the one-way time of a bare
// broadcast between two clients of the same realtime service. Goal: the live path adds at most
// one display frame (16.7 ms) to the floor at the median. The guest draws strokes of its own all
// the while, and each press is taken apart into its hops: press to the host's socket, host socket
// to guest socket (backend fan-out and the guest's event queue), guest socket to pixels.
import type { Browser, Page } from 'playwright-core';
import { describe, it } from 'vitest';
import { openChromium } from '../e2e/harness';
import { signInThroughClientLibrary, signUp } from '../e2e/support/account';
import { lastHop, markHops } from './liveHops';
import { serveApp } from '../e2e/support/app';
import { createCloudSketch } from '../e2e/support/editor';
import { joinLiveByToken } from '../e2e/support/live';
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

declare global {
  interface Window {
    __stopDrawing?: () => void;
  }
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
        const gl = canvas?.getContext('webgl2');
        if (!canvas || !holder || !gl) throw new Error('no canvas to watch');
        const pixel = new Uint8Array(4);
        const place = holder.getBoundingClientRect();
        const shown = canvas.getBoundingClientRect();
        const px = Math.floor(
          ((place.left + (docX + 0.5) * zoom - shown.left) * canvas.width) / shown.width,
        );
        const py = Math.floor(
          ((place.top + (docY + 0.5) * zoom - shown.top) * canvas.height) / shown.height,
        );
        // The pixel is copied into a buffer and fetched once the GPU is done with it: a read
        // straight from the canvas would wait for the GPU in the page it measures, every frame.
        const reads: { buffer: WebGLBuffer; done: WebGLSync }[] = [];
        const startRead = () => {
          const frame = gl.getParameter(gl.FRAMEBUFFER_BINDING) as WebGLFramebuffer | null;
          const pack = gl.getParameter(gl.PIXEL_PACK_BUFFER_BINDING) as WebGLBuffer | null;
          const buffer = gl.createBuffer();
          gl.bindFramebuffer(gl.FRAMEBUFFER, null);
          gl.bindBuffer(gl.PIXEL_PACK_BUFFER, buffer);
          gl.bufferData(gl.PIXEL_PACK_BUFFER, 4, gl.STREAM_READ);
          gl.readPixels(px, canvas.height - 1 - py, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, 0);
          const done = gl.fenceSync(gl.SYNC_GPU_COMMANDS_COMPLETE, 0);
          gl.bindBuffer(gl.PIXEL_PACK_BUFFER, pack);
          gl.bindFramebuffer(gl.FRAMEBUFFER, frame);
          if (done) reads.push({ buffer, done });
          gl.flush();
        };
        const finishRead = (read: (typeof reads)[number]): boolean => {
          const pack = gl.getParameter(gl.PIXEL_PACK_BUFFER_BINDING) as WebGLBuffer | null;
          gl.bindBuffer(gl.PIXEL_PACK_BUFFER, read.buffer);
          gl.getBufferSubData(gl.PIXEL_PACK_BUFFER, 0, pixel);
          gl.bindBuffer(gl.PIXEL_PACK_BUFFER, pack);
          gl.deleteSync(read.done);
          gl.deleteBuffer(read.buffer);
          const [r = 255, g = 255, b = 255, a = 0] = pixel;
          return a > 0 && r + g + b < 300;
        };
        // Reads start once the stroke has arrived and the display has drawn since; the pixel
        // counts as shown from the frame at which the GPU is known to be done with its read.
        const arrivals = () => (window.__liveHops ?? []).filter((m) => m.hop === 'arrived').length;
        const arrivedBefore = arrivals();
        window.__liveDrawn = false;
        const look = () => {
          while (reads[0] && gl.getSyncParameter(reads[0].done, gl.SYNC_STATUS) === gl.SIGNALED) {
            const readable = performance.timeOrigin + performance.now();
            const read = reads.shift();
            if (read && finishRead(read)) {
              reads.forEach(finishRead);
              resolve(readable);
              return;
            }
          }
          if (window.__liveDrawn && arrivals() > arrivedBefore) {
            window.__liveDrawn = false;
            startRead();
          }
          requestAnimationFrame(look);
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

async function openSignedUp(browser: Browser, url: string, email: string): Promise<Page> {
  const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
  await markHops(page);
  await page.goto(url);
  await signUp(page, email);
  return page;
}

async function openSession(appUrl: string, backendUrl: string, browser: Browser) {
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
  await joinLiveByToken(guest, backendUrl, HOST);
  return { host, guest };
}

/**
 * On the guest: draws strokes of 30 moves, one move a display frame, back and forth across the
 * band of document rows [top, bottom], until the answered function stops it.
 */
async function drawMeanwhile(
  guest: Page,
  top: number,
  bottom: number,
): Promise<() => Promise<void>> {
  await guest.evaluate(
    ([bandTop, bandBottom]) => {
      const canvas = document.querySelector<HTMLCanvasElement>('[data-testid=sketch-canvas]');
      const holder = document.querySelector<HTMLElement>('[data-testid=canvas-holder]');
      const zoom = Number(
        document.querySelector('[data-testid=editor-screen]')?.getAttribute('data-zoom'),
      );
      if (!canvas || !holder) throw new Error('no canvas to draw on');
      const pointer = (type: string, step: number, buttons: number) => {
        const place = holder.getBoundingClientRect();
        const x = 20 + ((step * 7) % 360);
        const y = bandTop + ((step * 3) % (bandBottom - bandTop));
        canvas.dispatchEvent(
          new PointerEvent(type, {
            clientX: place.left + x * zoom,
            clientY: place.top + y * zoom,
            pointerId: 2,
            pointerType: 'mouse',
            isPrimary: true,
            pressure: 0.5,
            button: type === 'pointermove' ? -1 : 0,
            buttons,
            bubbles: true,
            cancelable: true,
          }),
        );
      };
      let step = 0;
      let drawing = true;
      const frame = () => {
        if (step % 30 === 0) pointer('pointerdown', step, 1);
        pointer('pointermove', step, 1);
        step += 1;
        if (step % 30 === 0 || !drawing) pointer('pointerup', step, 0);
        if (drawing) requestAnimationFrame(frame);
      };
      window.__stopDrawing = () => {
        drawing = false;
      };
      requestAnimationFrame(frame);
    },
    [top, bottom] as const,
  );
  return () => guest.evaluate(() => window.__stopDrawing?.());
}

const line = (label: string, value: Spread) =>
  `  ${label} median ${value.median.toFixed(1)} ms, p95 ${value.p95.toFixed(1)} ms`;

describe('live drawing latency over loopback', () => {
  const app = openForSuite(() => serveApp({ webApiOnBackend: true, shippedBuild: true }));
  const chromium = openForSuite(openChromium);

  it('host pointer press to guest pixels while both draw, against a bare broadcast', async () => {
    const { host, guest } = await openSession(app.url, app.backend.url, chromium.browser);
    const floor = spread(await broadcastFloor(app.backend.url));
    const stopDrawing = await drawMeanwhile(guest, 230, 290);
    const hops = {
      total: [] as number[],
      send: [] as number[],
      fanOut: [] as number[],
      show: [] as number[],
    };
    for (let i = 0; i < SAMPLES; i++) {
      const x = 20 + (i % 10) * 36;
      const y = 20 + Math.floor(i / 10) * 50;
      const seen = watchPixel(guest, x, y);
      const pressed = await pressAt(host, x, y);
      const shown = await seen;
      const sent = await lastHop(host, 'sent');
      const arrived = await lastHop(guest, 'arrived');
      hops.total.push(shown - pressed);
      hops.send.push(sent - pressed);
      hops.fanOut.push(arrived - sent);
      hops.show.push(shown - arrived);
    }
    await stopDrawing();
    const live = spread(hops.total);
    console.log(
      `live drawing latency, ${SAMPLES} presses on a 400 × 300 sketch while the guest draws:\n` +
        `${line('bare broadcast (floor)', floor)}\n` +
        `${line('host press -> guest pixels', live)}\n` +
        `${line('  press -> host socket', spread(hops.send))}\n` +
        `${line('  host socket -> guest socket', spread(hops.fanOut))}\n` +
        `${line('  guest socket -> pixels', spread(hops.show))}\n` +
        `  the live path adds ${(live.median - floor.median).toFixed(1)} ms to the floor at the ` +
        `median (goal <= ${FRAME_MS.toFixed(1)} ms, one display frame)`,
    );
  });
});
