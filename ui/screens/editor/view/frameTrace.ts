// A record of what each display frame costs while drawing, for measuring the editor in the real
// program. Off unless the setting below is "on" when the editor opens; then the page offers
// `window.__QUILLMOTH_FRAME_TRACE__` with start(), stop() and summary().
import type { FrameTiming } from '../../../engine';

export const FRAME_TRACE_SETTING = 'quillmoth.frameTrace';
const WINDOW_NAME = '__QUILLMOTH_FRAME_TRACE__';

/** One display frame: milliseconds, counts, and what the compositor did in it. */
export interface FrameRecord {
  /** Since the previous animation frame. */
  interval: number;
  pointerEvents: number;
  /** Summed time between the events' timestamps and their handling. */
  inputDelay: number;
  /** In the canvas's pointer handlers (the engine's pointer dispatch included). */
  pointerWork: number;
  /** In the engine's frame tasks: stroke render, tile uploads, the frame's composite. */
  engineFrame: number;
  /** In the engine's soon tasks: the composite a change asks for. */
  engineSoon: number;
  uploads: number;
  uploadMs: number;
  composites: number;
  compositeMs: number;
}

export interface CompositorTimes {
  uploads: number;
  uploadMs: number;
  composites: number;
  compositeMs: number;
}

export interface FrameTraceClock {
  now(): number;
  requestAnimationFrame(callback: (time: number) => void): number;
  cancelAnimationFrame(handle: number): void;
}

type Measured = 'pointerWork' | 'engineFrame' | 'engineSoon';

const NO_TIMES: CompositorTimes = { uploads: 0, uploadMs: 0, composites: 0, compositeMs: 0 };

function emptyRecord(interval: number): FrameRecord {
  return {
    interval,
    pointerEvents: 0,
    inputDelay: 0,
    pointerWork: 0,
    engineFrame: 0,
    engineSoon: 0,
    ...NO_TIMES,
  };
}

/** The value at fraction `at` (0..1) of the sorted values (nearest rank), or 0 for none. */
export function percentile(values: readonly number[], at: number): number {
  if (values.length === 0) return 0;
  const sorted = [...values].sort((a, b) => a - b);
  const rank = Math.min(sorted.length - 1, Math.max(0, Math.ceil(at * sorted.length) - 1));
  return sorted[rank] ?? 0;
}

export type FrameSummary = Record<keyof FrameRecord, { median: number; p95: number }> & {
  frames: number;
};

export function summarizeFrames(records: readonly FrameRecord[]): FrameSummary {
  const keys = Object.keys(emptyRecord(0)) as (keyof FrameRecord)[];
  const summary = { frames: records.length } as FrameSummary;
  for (const key of keys) {
    const values = records.map((record) => record[key]);
    summary[key] = { median: percentile(values, 0.5), p95: percentile(values, 0.95) };
  }
  return summary;
}

export class FrameTrace {
  private records: FrameRecord[] = [];
  private current: FrameRecord | null = null;
  private lastFrame = 0;
  private handle: number | null = null;
  private pointerStart: number | null = null;
  private compositor: (() => CompositorTimes) | null = null;
  private lastTimes = NO_TIMES;

  constructor(private readonly clock: FrameTraceClock) {}

  /** Where the compositor's running totals are read at each frame. */
  readCompositorFrom(source: (() => CompositorTimes) | null): void {
    this.compositor = source;
    this.lastTimes = source?.() ?? NO_TIMES;
  }

  start(): void {
    this.stopFrames();
    this.records = [];
    this.lastTimes = this.compositor?.() ?? NO_TIMES;
    this.lastFrame = this.clock.now();
    this.current = emptyRecord(0);
    this.handle = this.clock.requestAnimationFrame((time) => this.onFrame(time));
  }

  /** Ends the recording and hands over its frames. */
  stop(): FrameRecord[] {
    this.stopFrames();
    this.current = null;
    return this.records;
  }

  summary(): FrameSummary {
    return summarizeFrames(this.records);
  }

  pointerStarted(eventTimeStamp: number): void {
    if (!this.current) return;
    const now = this.clock.now();
    this.pointerStart = now;
    this.current.pointerEvents += 1;
    this.current.inputDelay += Math.max(0, now - eventTimeStamp);
  }

  pointerEnded(): void {
    if (this.current && this.pointerStart !== null) {
      this.current.pointerWork += this.clock.now() - this.pointerStart;
    }
    this.pointerStart = null;
  }

  measure(what: Measured, work: () => void): void {
    if (!this.current) {
      work();
      return;
    }
    const start = this.clock.now();
    try {
      work();
    } finally {
      if (this.current) this.current[what] += this.clock.now() - start;
    }
  }

  private onFrame(time: number): void {
    const record = this.current;
    if (!record) return;
    const times = this.compositor?.() ?? NO_TIMES;
    record.uploads = times.uploads - this.lastTimes.uploads;
    record.uploadMs = times.uploadMs - this.lastTimes.uploadMs;
    record.composites = times.composites - this.lastTimes.composites;
    record.compositeMs = times.compositeMs - this.lastTimes.compositeMs;
    this.lastTimes = times;
    record.interval = time - this.lastFrame;
    this.lastFrame = time;
    this.records.push(record);
    this.current = emptyRecord(0);
    this.handle = this.clock.requestAnimationFrame((next) => this.onFrame(next));
  }

  private stopFrames(): void {
    if (this.handle !== null) this.clock.cancelAnimationFrame(this.handle);
    this.handle = null;
  }
}

/** The engine's task runs, each measured by the trace. */
export function tracedTiming(timing: FrameTiming, trace: FrameTrace): FrameTiming {
  return {
    queueMicrotask: (callback) =>
      timing.queueMicrotask(() => trace.measure('engineSoon', callback)),
    requestAnimationFrame: (callback) =>
      timing.requestAnimationFrame(() => trace.measure('engineFrame', callback)),
    cancelAnimationFrame: (handle) => timing.cancelAnimationFrame(handle),
  };
}

/** A trace when the setting is on, else null. */
export function frameTraceFromSetting(storage: Pick<Storage, 'getItem'> | null): FrameTrace | null {
  if (storage?.getItem(FRAME_TRACE_SETTING) !== 'on') return null;
  return new FrameTrace({
    now: () => performance.now(),
    requestAnimationFrame: (callback) => requestAnimationFrame(callback),
    cancelAnimationFrame: (handle) => cancelAnimationFrame(handle),
  });
}

/** Offers the trace on the window; the returned function stops it and takes it away. */
export function offerFrameTrace(trace: FrameTrace): () => void {
  Reflect.set(window, WINDOW_NAME, {
    start: () => trace.start(),
    stop: () => trace.stop(),
    summary: () => trace.summary(),
  });
  return () => {
    trace.stop();
    Reflect.deleteProperty(window, WINDOW_NAME);
  };
}
