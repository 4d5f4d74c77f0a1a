// Animation frames run by hand while a measurement is on, so each frame's work is timed alone
// and not the wait for the display. Outside a measurement frames come from the browser.

export interface ManualFrames {
  start(): void;
  stop(): void;
  /** Runs the frame callbacks asked for so far, then the microtasks they queued. */
  run(): Promise<void>;
}

export function installManualFrames(): ManualFrames {
  const realRequest = window.requestAnimationFrame.bind(window);
  const realCancel = window.cancelAnimationFrame.bind(window);
  const queued = new Map<number, FrameRequestCallback>();
  let manual = false;
  // Manual handles are negative, so they never collide with the browser's.
  let nextHandle = -1;
  window.requestAnimationFrame = (callback) => {
    if (!manual) return realRequest(callback);
    const handle = nextHandle--;
    queued.set(handle, callback);
    return handle;
  };
  window.cancelAnimationFrame = (handle) => {
    if (handle < 0) queued.delete(handle);
    else realCancel(handle);
  };
  return {
    start: () => {
      manual = true;
    },
    stop: () => {
      manual = false;
      for (const callback of queued.values()) realRequest(callback);
      queued.clear();
    },
    run: async () => {
      const callbacks = [...queued.values()];
      queued.clear();
      const now = performance.now();
      for (const callback of callbacks) callback(now);
      await Promise.resolve();
      await Promise.resolve();
    },
  };
}
