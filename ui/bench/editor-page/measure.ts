// One long soft stroke measured on two targets in the same page: the editor screen (DOM pointer
// events on its canvas, through its handlers, into its engine) and an engine alone (the same
// events handed to the engine's pointer entry points directly).
import type { EnginePointerEvent } from '../../engine';
import type { ManualFrames } from './manualFrames';

export interface StrokeCosts {
  /** From pointer-down to the end of the first frame whose display shows ink, in ms. */
  firstFrame: number;
  /** Work of each frame while drawing (events of one frame, its render, composite, GPU done). */
  median: number;
  p95: number;
  frames: number;
}

/** What receives the stroke: document points in, display pixels out. */
export interface StrokeTarget {
  down(x: number, y: number, time: number): void;
  move(x: number, y: number, time: number): void;
  up(x: number, y: number, time: number): void;
  /** The display canvas (WebGL2) the target composites into. */
  canvas: HTMLCanvasElement;
}

export const STROKE = {
  frames: 40,
  warmup: 4,
  pointsPerFrame: 4,
  step: 5,
  start: { x: 300, y: 400 },
};

const point = (i: number) => ({
  x: STROKE.start.x + i * STROKE.step,
  y: STROKE.start.y + Math.sin(i / 40) * 500 + i,
});

function percentile(values: readonly number[], fraction: number): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * fraction))] ?? 0;
}

/** True when the display shows something other than white paper at the document point. */
function inked(canvas: HTMLCanvasElement, x: number, y: number): boolean {
  const gl = canvas.getContext('webgl2');
  if (!gl) throw new Error('the display canvas has no WebGL2 context');
  const pixel = new Uint8Array(4);
  gl.readPixels(
    Math.floor(x),
    canvas.height - 1 - Math.floor(y),
    1,
    1,
    gl.RGBA,
    gl.UNSIGNED_BYTE,
    pixel,
  );
  return (pixel[0] ?? 255) < 250;
}

/** Waits for the GPU to finish the frame by reading one pixel back. */
function gpuDone(canvas: HTMLCanvasElement): void {
  inked(canvas, 0, 0);
}

export async function measureStroke(
  target: StrokeTarget,
  frames: ManualFrames,
): Promise<StrokeCosts> {
  frames.start();
  try {
    const first = point(0);
    const t0 = performance.now();
    target.down(first.x, first.y, 0);
    await Promise.resolve();
    let shown = false;
    for (let attempt = 0; attempt < 10 && !shown; attempt++) {
      await frames.run();
      shown = inked(target.canvas, first.x, first.y);
    }
    if (!shown) throw new Error('the stroke never reached the display');
    const firstFrame = performance.now() - t0;

    const costs: number[] = [];
    let n = 1;
    for (let f = 0; f < STROKE.frames + STROKE.warmup; f++) {
      const start = performance.now();
      for (let k = 0; k < STROKE.pointsPerFrame; k++, n++) {
        const p = point(n);
        target.move(p.x, p.y, n);
      }
      await frames.run();
      gpuDone(target.canvas);
      if (f >= STROKE.warmup) costs.push(performance.now() - start);
    }
    const last = point(n - 1);
    target.up(last.x, last.y, n);
    await frames.run();
    return {
      firstFrame,
      median: percentile(costs, 0.5),
      p95: percentile(costs, 0.95),
      frames: costs.length,
    };
  } finally {
    frames.stop();
  }
}

/** The editor's canvas, driven by DOM pointer events at the client positions of the points. */
export function editorTarget(canvas: HTMLCanvasElement): StrokeTarget {
  const send = (type: string, x: number, y: number, buttons: number) => {
    const box = canvas.getBoundingClientRect();
    const zoom = box.width / canvas.width;
    canvas.dispatchEvent(
      new PointerEvent(type, {
        bubbles: true,
        cancelable: true,
        pointerId: 1,
        pointerType: 'mouse',
        isPrimary: true,
        button: type === 'pointermove' ? -1 : 0,
        buttons,
        pressure: buttons ? 0.5 : 0,
        clientX: box.left + x * zoom,
        clientY: box.top + y * zoom,
      }),
    );
  };
  return {
    canvas,
    down: (x, y) => send('pointerdown', x, y, 1),
    move: (x, y) => send('pointermove', x, y, 1),
    up: (x, y) => send('pointerup', x, y, 0),
  };
}

/** An engine's own pointer entry points with the same document points. */
export function engineTarget(
  canvas: HTMLCanvasElement,
  engine: {
    pointerDown(event: EnginePointerEvent): void;
    pointerMove(event: EnginePointerEvent, coalesced: Float64Array | null): void;
    pointerUp(event: EnginePointerEvent): void;
  },
): StrokeTarget {
  const event = (x: number, y: number, buttons: number, button: number): EnginePointerEvent => ({
    x,
    y,
    pointerType: 'mouse',
    pressure: buttons ? 0.5 : 0,
    button,
    buttons,
    time: performance.now(),
  });
  return {
    canvas,
    down: (x, y) => engine.pointerDown(event(x, y, 1, 0)),
    move: (x, y) => engine.pointerMove(event(x, y, 1, -1), null),
    up: (x, y) => engine.pointerUp(event(x, y, 0, 0)),
  };
}
