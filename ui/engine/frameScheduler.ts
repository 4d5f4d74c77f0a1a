import type { FrameSchedulerPort } from './coreTypes';

/** The browser's timing functions (replaced by fakes in tests). */
export interface FrameTiming {
  queueMicrotask(callback: () => void): void;
  requestAnimationFrame(callback: () => void): number;
  cancelAnimationFrame(handle: number): void;
}

/** What the scheduler calls back: the engine's task runners. */
export interface FrameTaskRunner {
  runSoonTasks(): void;
  runFrameTasks(): void;
}

export function browserTiming(): FrameTiming {
  return {
    queueMicrotask: (callback) => queueMicrotask(callback),
    requestAnimationFrame: (callback) => requestAnimationFrame(() => callback()),
    cancelAnimationFrame: (handle) => cancelAnimationFrame(handle),
  };
}

/**
 * The page side of the engine's frame scheduler: "run soon" becomes one microtask, "next display
 * frame" one animation frame. Requests made while one of the same kind is outstanding are merged.
 * The engine is attached after its construction (which may already ask to run soon); once stopped,
 * nothing calls into it again.
 */
export class PageFrameScheduler implements FrameSchedulerPort {
  private runner: FrameTaskRunner | null = null;
  private soonQueued = false;
  private frameHandle: number | null = null;
  private stopped = false;

  constructor(private readonly timing: FrameTiming) {}

  attach(runner: FrameTaskRunner): void {
    this.runner = runner;
  }

  requestSoon(): void {
    if (this.soonQueued || this.stopped) return;
    this.soonQueued = true;
    this.timing.queueMicrotask(() => {
      this.soonQueued = false;
      if (!this.stopped) this.runner?.runSoonTasks();
    });
  }

  requestFrame(): void {
    if (this.frameHandle !== null || this.stopped) return;
    this.frameHandle = this.timing.requestAnimationFrame(() => {
      this.frameHandle = null;
      if (!this.stopped) this.runner?.runFrameTasks();
    });
  }

  cancelFrame(): void {
    if (this.frameHandle === null) return;
    this.timing.cancelAnimationFrame(this.frameHandle);
    this.frameHandle = null;
  }

  /** Cancels the pending frame; later requests and already queued tasks do nothing. */
  stop(): void {
    this.cancelFrame();
    this.stopped = true;
    this.runner = null;
  }
}
