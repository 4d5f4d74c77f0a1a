// Redraws at most once per display frame with the latest value: a burst of changes inside one
// frame costs one redraw, and a redraw never works through values already replaced.

export interface FrameClock {
  request(callback: () => void): number;
  cancel(handle: number): void;
}

export const displayFrames: FrameClock = {
  request: (callback) => requestAnimationFrame(callback),
  cancel: (handle) => cancelAnimationFrame(handle),
};

export class FramePacer<T> {
  private latest: T | undefined;
  private handle: number | null = null;

  constructor(
    private readonly draw: (value: T) => void,
    private readonly clock: FrameClock = displayFrames,
  ) {}

  /** Asks for a redraw with this value; the frame draws whichever value came last. */
  request(value: T): void {
    this.latest = value;
    if (this.handle !== null) return;
    this.handle = this.clock.request(() => {
      this.handle = null;
      this.draw(this.latest as T);
    });
  }

  stop(): void {
    if (this.handle !== null) this.clock.cancel(this.handle);
    this.handle = null;
  }
}
