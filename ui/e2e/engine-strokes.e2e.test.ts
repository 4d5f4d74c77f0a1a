// A stroke drawn with real pointer events on the WebGL2 display canvas shows the same pixels as
// the same events replayed through the native command-line tool, and uploads only the tiles it
// touches while it is drawn.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import type { Page } from 'playwright-core';
import { beforeAll, describe, expect, it } from 'vitest';
import type { EnginePointerEvent, Rgb, Tool } from '../engine/coreTypes';
import { openEngineTab, type EngineTestWindow } from './engine-fixtures';
import { binDir, makeTempDir } from './harness';
import { decodePngInPage } from './support/png';
import { openForSuite } from './support/suite';

const WIDTH = 600;
const HEIGHT = 400;
const TOOL: { tool: Tool; colorRgb: Rgb; brushSize: number; hardness: number; opacity: number } = {
  tool: 'pen',
  colorRgb: [30, 60, 200],
  brushSize: 18,
  hardness: 40,
  opacity: 0.9,
};

interface RecordedCall {
  op: 'pointerDown' | 'pointerMove' | 'pointerUp' | 'pointerCancel';
  event: EnginePointerEvent;
  coalesced: number[] | null;
}

interface DrawnStroke {
  calls: RecordedCall[];
  display: number[];
  whole: number[];
  /** Texture rectangles uploaded between the press and the release: x, y, width, height. */
  uploadsWhileDrawing: number[][];
}

declare global {
  interface Window {
    strokeTest?: { calls: RecordedCall[]; uploads: number[][]; finish: () => Promise<DrawnStroke> };
  }
}

function prepareStrokePage(page: Page): Promise<void> {
  return page.evaluate(
    ({ width, height, tool }) => {
      const testWindow = window as unknown as EngineTestWindow & Window;
      const { attachPointerInput } = testWindow.quillmothEngine;
      const { canvas, engine } = testWindow.quillmothPinnedEngine(width, height);
      engine.tool = tool.tool;
      engine.colorRgb = tool.colorRgb;
      engine.brushSize = tool.brushSize;
      engine.hardness = tool.hardness;
      engine.opacity = tool.opacity;
      const gl = canvas.getContext('webgl2');
      if (!gl) throw new Error('no WebGL2 context');
      const uploads: number[][] = [];
      const texSubImage2D = gl.texSubImage2D.bind(gl) as (...args: unknown[]) => void;
      (gl as unknown as { texSubImage2D: (...args: unknown[]) => void }).texSubImage2D = (
        ...args: unknown[]
      ) => {
        uploads.push([args[2], args[3], args[4], args[5]] as number[]);
        texSubImage2D(...args);
      };
      const calls: RecordedCall[] = [];
      let uploadsWhileDrawing: number[][] = [];
      const copy = (array: Float64Array | null) => (array ? Array.from(array) : null);
      attachPointerInput(
        canvas,
        {
          pointerDown: (event) => {
            calls.push({ op: 'pointerDown', event, coalesced: null });
            uploads.length = 0;
            engine.pointerDown(event);
          },
          pointerMove: (event, coalesced) => {
            calls.push({ op: 'pointerMove', event, coalesced: copy(coalesced) });
            engine.pointerMove(event, coalesced);
          },
          pointerUp: (event) => {
            calls.push({ op: 'pointerUp', event, coalesced: null });
            uploadsWhileDrawing = uploads.slice();
            engine.pointerUp(event);
          },
          pointerCancel: (event) => {
            calls.push({ op: 'pointerCancel', event, coalesced: null });
            engine.pointerCancel(event);
          },
        },
        () => 1,
      );
      const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
      testWindow.strokeTest = {
        calls,
        uploads,
        finish: async () => {
          await frame();
          await frame();
          const display = Array.from(engine.readDisplayPixels() ?? []);
          // Strokes redraw only their tiles over the kept drawing buffer; a whole composite of
          // the same layers must not change a pixel.
          engine.requestRender();
          await frame();
          return {
            calls,
            display,
            whole: Array.from(engine.readDisplayPixels() ?? []),
            uploadsWhileDrawing,
          };
        },
      };
    },
    { width: WIDTH, height: HEIGHT, tool: TOOL },
  );
}

/** The recorded calls as replay lines. */
function replayScript(calls: RecordedCall[]): string {
  const lines: object[] = [{ op: 'setTool', ...TOOL }];
  for (const { op, event, coalesced } of calls) {
    const line: Record<string, unknown> = { op, ...event };
    if (event.pressure === null) delete line.pressure;
    if (coalesced) {
      const samples = [];
      for (let i = 0; i + 3 < coalesced.length; i += 4) {
        const [x, y, pressure, time] = coalesced.slice(i, i + 4) as [
          number,
          number,
          number,
          number,
        ];
        const sample: Record<string, number> = { x, y, time };
        if (!Number.isNaN(pressure)) sample.pressure = pressure;
        samples.push(sample);
      }
      line.coalesced = samples;
    }
    lines.push(line);
  }
  return lines.map((line) => JSON.stringify(line)).join('\n') + '\n';
}

describe('strokes in Chromium', () => {
  const tab = openForSuite(() => openEngineTab({ viewport: { width: 800, height: 600 } }));
  beforeAll(() => prepareStrokePage(tab.page));

  it('draws what the native replay of the same pointer events draws, uploading only touched tiles', async () => {
    await tab.page.mouse.move(30, 40);
    await tab.page.mouse.down();
    await tab.page.mouse.move(120, 150, { steps: 12 });
    await tab.page.mouse.move(210, 60, { steps: 12 });
    await tab.page.mouse.up();
    const drawn = await tab.page.evaluate(() => {
      if (!window.strokeTest) throw new Error('the stroke page is not prepared');
      return window.strokeTest.finish();
    });
    expect(drawn.calls.filter((c) => c.op === 'pointerMove').length).toBeGreaterThan(2);
    expect(drawn.display).toEqual(drawn.whole);

    // The stroke stays inside the top-left tile: every upload while drawing is that tile.
    expect(drawn.uploadsWhileDrawing.length).toBeGreaterThan(0);
    for (const rect of drawn.uploadsWhileDrawing) expect(rect).toEqual([0, 0, 256, 256]);

    const dir = makeTempDir('stroke-replay');
    try {
      fs.writeFileSync(path.join(dir, 'stroke.jsonl'), replayScript(drawn.calls));
      execFileSync(path.join(binDir, 'quillmoth-cli'), [
        'replay',
        path.join(dir, 'stroke.jsonl'),
        '--width',
        String(WIDTH),
        '--height',
        String(HEIGHT),
        '-o',
        path.join(dir, 'out.png'),
      ]);
      const native = await decodePngInPage(tab.page, fs.readFileSync(path.join(dir, 'out.png')));
      expect(native.length).toBe(drawn.display.length);
      let worst = 0;
      let inked = 0;
      native.forEach((value, i) => {
        worst = Math.max(worst, Math.abs(value - (drawn.display[i] ?? -255)));
        if (i % 4 === 0 && value < 200) inked++;
      });
      expect(inked).toBeGreaterThan(500);
      expect(worst).toBeLessThanOrEqual(1);
    } finally {
      fs.rmSync(dir, { recursive: true, force: true });
    }
  });
});
