import type { FrameTiming } from '../frameScheduler';

/** Microtasks and animation frames that run only when a test says so. */
export class FakeTiming implements FrameTiming {
  microtasks: (() => void)[] = [];
  frames = new Map<number, () => void>();
  cancelled: number[] = [];
  private nextHandle = 1;

  queueMicrotask(callback: () => void): void {
    this.microtasks.push(callback);
  }
  requestAnimationFrame(callback: () => void): number {
    const handle = this.nextHandle++;
    this.frames.set(handle, callback);
    return handle;
  }
  cancelAnimationFrame(handle: number): void {
    this.cancelled.push(handle);
    this.frames.delete(handle);
  }
  /** Ends the current script step: runs the microtasks, including those they queue. */
  endOfStep(): void {
    while (this.microtasks.length > 0) this.microtasks.shift()?.();
  }
  /** Runs the animation frames asked for so far. */
  displayFrame(): void {
    const due = [...this.frames.values()];
    this.frames.clear();
    for (const callback of due) callback();
  }
}
