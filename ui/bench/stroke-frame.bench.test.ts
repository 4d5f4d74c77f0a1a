// The cost of one stroke frame of a 150 px pen on a 4K document in Chromium: the engine (render
// in wasm, touched tiles uploaded, WebGL2 composite) against the same pen algorithm written
// plainly on 2D canvases (whole-surface blur through the canvas filter, whole-layer display).
import type { Page } from 'playwright-core';
import { describe, it } from 'vitest';
import { openEngineTab, type EngineTestWindow } from '../e2e/engine-fixtures';
import { openForSuite } from '../e2e/support/suite';

const WIDTH = 3840;
const HEIGHT = 2160;
const FRAMES = 12;
const POINTS_PER_FRAME = 4;
const STEP = 6;

interface FrameCosts {
  engine: number;
  /** One whole composite of the display alone (the engine composites after every change). */
  composite: number;
  canvas2d: number;
}

function measure(page: Page, hardness: number): Promise<FrameCosts> {
  return page.evaluate(
    ({ width, height, hardness, frames, perFrame, step }) => {
      const testWindow = window as unknown as EngineTestWindow;
      const size = 150;
      const path = (i: number) => ({ x: 400 + i * step, y: 600 + Math.sin(i / 20) * 200 });
      const median = (values: number[]) =>
        [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)] ?? 0;

      // ---- the engine, with frames run by hand ----
      const canvas = document.createElement('canvas');
      document.body.appendChild(canvas);
      const soon: (() => void)[] = [];
      const due = new Map<number, () => void>();
      let handle = 1;
      const timing = {
        queueMicrotask: (cb: () => void) => soon.push(cb),
        requestAnimationFrame: (cb: () => void) => {
          due.set(handle, cb);
          return handle++;
        },
        cancelAnimationFrame: (h: number) => due.delete(h),
      };
      const settle = () => {
        while (soon.length > 0) soon.shift()?.();
      };
      const frame = () => {
        const callbacks = [...due.values()];
        due.clear();
        for (const cb of callbacks) cb();
        settle();
      };
      const engine = testWindow.quillmothEngine.createSketchEngine(testWindow.quillmothCore, {
        canvas,
        width,
        height,
        randomSeed: 1,
        timing,
      });
      settle();
      frame();
      const gl = canvas.getContext('webgl2');
      if (!gl) throw new Error('no WebGL2');
      const pixel = new Uint8Array(4);
      const sync = () => gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, pixel);
      engine.addLayer();
      settle();
      frame();
      engine.tool = 'pen';
      engine.brushSize = size;
      engine.hardness = hardness;
      engine.colorRgb = [20, 40, 90];
      const start = path(0);
      engine.beginStroke(start.x, start.y, 1, 0, 'mouse');
      const engineCosts: number[] = [];
      let n = 1;
      for (let f = 0; f < frames; f++) {
        const points = new Float64Array(perFrame * 4);
        for (let k = 0; k < perFrame; k++, n++) {
          const p = path(n);
          points.set([p.x, p.y, 1, n], k * 4);
        }
        const t0 = performance.now();
        engine.addStrokePoints(points);
        frame();
        sync();
        engineCosts.push(performance.now() - t0);
      }
      engine.endStroke();
      settle();
      const compositeCosts: number[] = [];
      for (let i = 0; i < 3; i++) {
        frame();
        const t0 = performance.now();
        engine.requestRender();
        settle();
        sync();
        compositeCosts.push(performance.now() - t0);
      }
      engine.destroy();

      // ---- the same pen on 2D canvases ----
      const make = () => {
        const c = new OffscreenCanvas(width, height);
        const ctx = c.getContext('2d');
        if (!ctx) throw new Error('no 2D context');
        return { c, ctx };
      };
      const display = document.createElement('canvas');
      display.width = width;
      display.height = height;
      document.body.appendChild(display);
      const displayCtx = display.getContext('2d');
      if (!displayCtx) throw new Error('no 2D context');
      const layer = make();
      const snapshot = make();
      const ink = make();
      snapshot.ctx.drawImage(layer.c, 0, 0);
      const blur = (1 - hardness / 100) * (size / 2);
      const soft = blur > 0.5;
      const pts = [start];
      const canvasCosts: number[] = [];
      n = 1;
      for (let f = 0; f < frames; f++) {
        for (let k = 0; k < perFrame; k++, n++) pts.push(path(n));
        const t0 = performance.now();
        const xs = pts.map((p) => p.x);
        const ys = pts.map((p) => p.y);
        const o = Math.ceil(size / 2 + blur) + 4;
        const left = Math.max(0, Math.floor(Math.min(...xs) - o));
        const top = Math.max(0, Math.floor(Math.min(...ys) - o));
        const rw = Math.min(width - left, Math.ceil(Math.max(...xs) - Math.min(...xs) + 2 * o + 1));
        const rh = Math.min(height - top, Math.ceil(Math.max(...ys) - Math.min(...ys) + 2 * o + 1));
        if (soft) {
          layer.ctx.clearRect(0, 0, width, height);
          layer.ctx.drawImage(snapshot.c, 0, 0);
          ink.ctx.clearRect(0, 0, width, height);
        } else {
          layer.ctx.clearRect(left, top, rw, rh);
          layer.ctx.drawImage(snapshot.c, left, top, rw, rh, left, top, rw, rh);
          ink.ctx.clearRect(left, top, rw, rh);
        }
        const c = ink.ctx;
        c.strokeStyle = 'rgb(20,40,90)';
        c.lineCap = 'round';
        c.lineJoin = 'round';
        c.lineWidth = size;
        let sx = pts[0]?.x ?? 0;
        let sy = pts[0]?.y ?? 0;
        for (let i = 1; i + 1 < pts.length; i++) {
          const p = pts[i];
          const q = pts[i + 1];
          if (!p || !q) continue;
          const ex = (p.x + q.x) / 2;
          const ey = (p.y + q.y) / 2;
          c.beginPath();
          c.moveTo(sx, sy);
          c.quadraticCurveTo(p.x, p.y, ex, ey);
          c.stroke();
          sx = ex;
          sy = ey;
        }
        const last = pts[pts.length - 1];
        c.beginPath();
        c.moveTo(sx, sy);
        c.lineTo(last?.x ?? 0, last?.y ?? 0);
        c.stroke();
        if (soft) {
          layer.ctx.filter = `blur(${blur}px)`;
          layer.ctx.drawImage(ink.c, 0, 0);
          layer.ctx.filter = 'none';
        } else {
          layer.ctx.drawImage(ink.c, left, top, rw, rh, left, top, rw, rh);
        }
        displayCtx.fillStyle = '#fff';
        displayCtx.fillRect(0, 0, width, height);
        displayCtx.drawImage(layer.c, 0, 0);
        displayCtx.getImageData(0, 0, 1, 1);
        canvasCosts.push(performance.now() - t0);
      }
      return {
        engine: median(engineCosts),
        composite: median(compositeCosts),
        canvas2d: median(canvasCosts),
      };
    },
    {
      width: WIDTH,
      height: HEIGHT,
      hardness,
      frames: FRAMES,
      perFrame: POINTS_PER_FRAME,
      step: STEP,
    },
  );
}

describe('stroke frame on a 4K document', () => {
  const tab = openForSuite(() => openEngineTab());

  it.each([
    ['hard', 100],
    ['soft', 0],
  ])('150 px %s pen', async (name, hardness) => {
    const costs = await measure(tab.page, hardness);
    const ratio = costs.canvas2d / costs.engine;
    console.log(
      `stroke frame, 150 px ${name} pen, 4K: engine ${costs.engine.toFixed(2)} ms, ` +
        `Canvas 2D ${costs.canvas2d.toFixed(2)} ms per frame (median), ${ratio.toFixed(2)}x (goal >= 3x); ` +
        `one whole display composite alone ${costs.composite.toFixed(2)} ms`,
    );
  });
});
