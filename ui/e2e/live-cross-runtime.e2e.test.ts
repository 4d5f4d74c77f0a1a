// Drawing together across runtimes: the real program (WebKitGTK on a virtual desktop) hosts a
// live session on a cloud sketch, a Chromium page joins it as the guest, and both draw at once.
// The host's picture is the one its editor saves; opened again and exported, it must be the
// guest's export byte for byte.
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { openChromium } from './harness';
import { fillCredentials, openSignedUp, PASSWORD } from './support/account';
import { serveApp } from './support/app';
import { startDesktopProgram, waitInProgram, type DesktopProgram } from './support/desktopProgram';
import { waitForEditor } from './support/editor';
import { exportPng, joinLiveByToken } from './support/live';
import { openForSuite } from './support/suite';

const HOST = 'cross-host@example.com';
const GUEST = 'cross-guest@example.com';
const SIZE = { width: 600, height: 300 };

// In the program's page: clicks the button named `arguments[0]` (its text or label) when it is
// there and enabled; answers whether it did.
const CLICK = `
  const all = [...document.querySelectorAll('button, [role=menuitem]')];
  const named = (node) => node.textContent.trim() === arguments[0] ||
    node.getAttribute('aria-label') === arguments[0];
  const button = all.find(named) ?? all.find((node) => node.textContent.trim().startsWith(arguments[0]));
  if (!button || button.disabled) return false;
  button.click();
  return true;`;

// In the program's page: types `arguments[1]` into the field named `arguments[0]`, as React
// hears typing.
const FILL = `
  const field = document.querySelector('input[aria-label="' + arguments[0] + '"]') ??
    [...document.querySelectorAll('label')].find((l) => l.textContent.includes(arguments[0]))
      ?.querySelector('input') ?? document.getElementById(
        [...document.querySelectorAll('label')].find((l) => l.textContent.includes(arguments[0]))
          ?.getAttribute('for') ?? '');
  if (!field) return false;
  Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(field, arguments[1]);
  field.dispatchEvent(new Event('input', { bubbles: true }));
  return true;`;

const HAS = 'return !!document.querySelector(arguments[0]);';

// In a page: draws strokes through document points with pointer events, one move an animation
// frame, at the page's zoom; calls back when done. The same script runs in both runtimes.
const DRAW = `
  const [strokes, done] = arguments;
  const canvas = document.querySelector('[data-testid=sketch-canvas]');
  const holder = document.querySelector('[data-testid=canvas-holder]');
  const zoom = Number(document.querySelector('[data-testid=editor-screen]').getAttribute('data-zoom'));
  const events = [];
  for (const points of strokes) {
    points.forEach(([x, y], i) => {
      events.push([i === 0 ? 'pointerdown' : 'pointermove', x, y, 1]);
      if (i === points.length - 1) events.push(['pointerup', x, y, 0]);
    });
  }
  const step = () => {
    const next = events.shift();
    if (!next) return done(true);
    const [type, x, y, buttons] = next;
    const place = holder.getBoundingClientRect();
    canvas.dispatchEvent(new PointerEvent(type, {
      clientX: place.left + x * zoom, clientY: place.top + y * zoom, pointerId: 1,
      pointerType: 'mouse', isPrimary: true, pressure: 0.5, buttons,
      button: type === 'pointermove' ? -1 : 0, bubbles: true, cancelable: true,
    }));
    requestAnimationFrame(step);
  };
  requestAnimationFrame(step);`;

// In a page: whether the shown canvas is dark at document point (arguments[0], arguments[1]).
const INKED = `
  const canvas = document.querySelector('[data-testid=sketch-canvas]');
  const holder = document.querySelector('[data-testid=canvas-holder]');
  const zoom = Number(document.querySelector('[data-testid=editor-screen]')?.getAttribute('data-zoom'));
  const gl = canvas?.getContext('webgl2');
  if (!canvas || !holder || !gl) return false;
  const place = holder.getBoundingClientRect();
  const shown = canvas.getBoundingClientRect();
  const px = Math.floor(((place.left + (arguments[0] + 0.5) * zoom - shown.left) * canvas.width) / shown.width);
  const py = Math.floor(((place.top + (arguments[1] + 0.5) * zoom - shown.top) * canvas.height) / shown.height);
  const pixel = new Uint8Array(4);
  const frame = gl.getParameter(gl.FRAMEBUFFER_BINDING);
  gl.bindFramebuffer(gl.FRAMEBUFFER, null);
  gl.readPixels(px, canvas.height - 1 - py, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, pixel);
  gl.bindFramebuffer(gl.FRAMEBUFFER, frame);
  return pixel[3] > 0 && pixel[0] + pixel[1] + pixel[2] < 300;`;

type Stroke = [number, number][];

/** A zigzag of `count` strokes inside the box [left, right] × [top, bottom]. */
function zigzags(left: number, right: number, top: number, bottom: number, count: number) {
  return Array.from({ length: count }, (_, s): Stroke => {
    const y = top + ((bottom - top) * (s + 0.5)) / count;
    return Array.from({ length: 12 }, (_, i): [number, number] => [
      left + ((right - left) * i) / 11,
      y + (i % 2 === 0 ? -8 : 8),
    ]);
  });
}

const lastPoint = (strokes: Stroke[]): [number, number] => strokes.at(-1)?.at(-1) ?? [0, 0];

/** Runs one of the scripts above in a Chromium page, with a callback when it takes one. */
function inPage<T>(page: Page, script: string, ...args: unknown[]): Promise<T> {
  return page.evaluate(
    ([body, given]) =>
      new Promise<T>((resolve) => {
        const answer: unknown = new Function(body)(...given, resolve);
        if (answer !== undefined) resolve(answer as T);
      }),
    [script, args] as const,
  );
}

async function click(program: DesktopProgram, name: string) {
  await waitInProgram(program, CLICK, `a "${name}" button in the program`, name);
}

async function fill(program: DesktopProgram, label: string, value: string) {
  await waitInProgram(program, FILL, `a "${label}" field in the program`, label, value);
}

/** In the program: a new account, a new cloud sketch, a live session started on it. */
async function hostSession(program: DesktopProgram) {
  await waitInProgram(program, HAS, 'the sign-in screen', '[data-testid=sign-in-screen]');
  await click(program, 'Sign up');
  await fill(program, 'Email', HOST);
  await fill(program, 'Password', PASSWORD);
  await click(program, 'Create account');
  await waitInProgram(program, HAS, 'the library', '[data-testid=library-screen]');
  await click(program, 'Start sketching');
  await click(program, 'Custom');
  await fill(program, 'Width (px)', String(SIZE.width));
  await fill(program, 'Height (px)', String(SIZE.height));
  await click(program, 'Continue');
  await click(program, 'Cloud');
  await waitInProgram(program, HAS, 'the editor', '[data-testid=editor-screen][data-ready=true]');
  await click(program, 'Start a live sketch session (beta)');
  await waitInProgram(program, HAS, 'the session bar', '[aria-label="Live sketch session"]');
  await click(program, 'Close');
}

const SAVED =
  "const b = document.querySelector('[data-testid=save-button]');" +
  "return !!b && b.getAttribute('data-unsaved') === 'false' && " +
  "b.getAttribute('data-status') !== 'saving';";

describe('drawing together across runtimes', () => {
  const app = openForSuite(() => serveApp({ webApiOnBackend: true }));
  const chromium = openForSuite(openChromium);
  const program = openForSuite(() => startDesktopProgram(app.backend.url));

  it(
    'the program hosts, a Chromium page joins, both draw; both pictures are the same',
    { timeout: 300_000 },
    async () => {
      const guest = await openSignedUp(chromium.browser, app.url, GUEST);
      await hostSession(program);
      await joinLiveByToken(guest, app.backend.url, HOST);

      // Each draws on tiles of its own (the host left of x = 256, the guest right of it) and
      // waits to see the other's last point before going on, so the host's last save holds all.
      const guestStrokes = zigzags(280, 580, 20, 280, 4);
      const hostStrokes = zigzags(20, 230, 20, 280, 4);
      await inPage(guest, DRAW, guestStrokes);
      await waitInProgram(
        program,
        INKED,
        "the guest's strokes in the program",
        ...lastPoint(guestStrokes),
      );
      await program.executeAsync(DRAW, hostStrokes);
      await expect
        .poll(() => inPage(guest, INKED, ...lastPoint(hostStrokes)), { timeout: 60_000 })
        .toBe(true);
      await waitInProgram(program, SAVED, 'the host to save the sketch');
      const joined = await exportPng(guest);

      // The host's saved sketch, opened in Chromium by the host's account, exported.
      const record = await chromium.browser.newPage({ viewport: { width: 1280, height: 800 } });
      await record.goto(app.url);
      await fillCredentials(record, HOST);
      await record.getByRole('button', { name: 'Log in', exact: true }).click();
      await record.getByTestId('sketch-card').first().click();
      await waitForEditor(record);
      const hosted = await exportPng(record);
      expect(hosted.equals(joined)).toBe(true);
    },
  );
});
