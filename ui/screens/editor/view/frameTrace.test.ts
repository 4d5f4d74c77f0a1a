import { describe, expect, it } from 'vitest';
import { FrameTrace, percentile, tracedTiming, type CompositorTimes } from './frameTrace';

/** A clock moved by hand, and animation frames run by hand. */
function manualClock() {
  let now = 0;
  let frame: ((time: number) => void) | null = null;
  return {
    clock: {
      now: () => now,
      requestAnimationFrame: (callback: (time: number) => void) => {
        frame = callback;
        return 1;
      },
      cancelAnimationFrame: () => {
        frame = null;
      },
    },
    advance: (ms: number) => {
      now += ms;
    },
    runFrame: () => {
      const callback = frame;
      frame = null;
      callback?.(now);
    },
  };
}

describe('frame trace', () => {
  it('gives each frame its interval, pointer work, engine tasks and compositor costs', () => {
    const time = manualClock();
    const trace = new FrameTrace(time.clock);
    let totals: CompositorTimes = { uploads: 2, uploadMs: 1, composites: 3, compositeMs: 4 };
    trace.readCompositorFrom(() => totals);
    const timing = tracedTiming(
      {
        queueMicrotask: (callback) => callback(),
        requestAnimationFrame: (callback) => {
          callback();
          return 0;
        },
        cancelAnimationFrame: () => {},
      },
      trace,
    );
    trace.start();

    // One frame: a pointer event handled 3 ms after its timestamp and taking 2 ms, an engine
    // frame task of 5 ms, a soon task of 1 ms and the compositor's work in them.
    time.advance(3);
    trace.pointerStarted(0);
    time.advance(2);
    trace.pointerEnded();
    timing.requestAnimationFrame(() => time.advance(5));
    timing.queueMicrotask(() => time.advance(1));
    totals = { uploads: 6, uploadMs: 2.5, composites: 5, compositeMs: 7 };
    time.advance(6);
    time.runFrame();
    // An idle frame.
    time.advance(16);
    time.runFrame();

    expect(trace.stop()).toEqual([
      {
        interval: 17,
        pointerEvents: 1,
        inputDelay: 3,
        pointerWork: 2,
        engineFrame: 5,
        engineSoon: 1,
        uploads: 4,
        uploadMs: 1.5,
        composites: 2,
        compositeMs: 3,
      },
      {
        interval: 16,
        pointerEvents: 0,
        inputDelay: 0,
        pointerWork: 0,
        engineFrame: 0,
        engineSoon: 0,
        uploads: 0,
        uploadMs: 0,
        composites: 0,
        compositeMs: 0,
      },
    ]);
  });

  it('records nothing before it is started or after it is stopped', () => {
    const time = manualClock();
    const trace = new FrameTrace(time.clock);
    trace.pointerStarted(0);
    let ran = false;
    trace.measure('engineFrame', () => {
      ran = true;
    });
    trace.start();
    trace.stop();
    time.runFrame();
    expect(ran).toBe(true);
    expect(trace.stop()).toEqual([]);
  });

  it.each([
    { values: [], at: 0.5, expected: 0 },
    { values: [7], at: 0.95, expected: 7 },
    { values: [4, 1, 3, 2], at: 0.5, expected: 2 },
    { values: Array.from({ length: 20 }, (_, i) => i + 1), at: 0.95, expected: 19 },
  ])('percentile $at of $values is $expected', ({ values, at, expected }) => {
    expect(percentile(values, at)).toBe(expected);
  });
});
