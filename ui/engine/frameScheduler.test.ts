import { describe, expect, it } from 'vitest';
import { PageFrameScheduler, type FrameTaskRunner } from './frameScheduler';
import { FakeTiming } from './testing/fakeTiming';

function recordingRunner(onSoon: () => void = () => {}): FrameTaskRunner & { calls: string[] } {
  const calls: string[] = [];
  return {
    calls,
    runSoonTasks: () => {
      calls.push('soon');
      onSoon();
    },
    runFrameTasks: () => calls.push('frame'),
  };
}

describe('the page frame scheduler', () => {
  it('merges the run-soon requests of one step into one call at the end of the step', () => {
    const timing = new FakeTiming();
    const scheduler = new PageFrameScheduler(timing);
    const runner = recordingRunner();
    scheduler.attach(runner);

    scheduler.requestSoon();
    scheduler.requestSoon();
    scheduler.requestSoon();
    expect(runner.calls).toEqual([]);
    timing.endOfStep();
    expect(runner.calls).toEqual(['soon']);

    scheduler.requestSoon();
    timing.endOfStep();
    expect(runner.calls).toEqual(['soon', 'soon']);
  });

  it('serves a request made while the engine is still being built, once it is attached', () => {
    const timing = new FakeTiming();
    const scheduler = new PageFrameScheduler(timing);
    scheduler.requestSoon();
    const runner = recordingRunner();
    scheduler.attach(runner);
    timing.endOfStep();
    expect(runner.calls).toEqual(['soon']);
  });

  it('accepts a new run-soon request from inside the run', () => {
    const timing = new FakeTiming();
    const scheduler = new PageFrameScheduler(timing);
    let again = true;
    const runner = recordingRunner(() => {
      if (again) scheduler.requestSoon();
      again = false;
    });
    scheduler.attach(runner);
    scheduler.requestSoon();
    timing.endOfStep();
    expect(runner.calls).toEqual(['soon', 'soon']);
  });

  it('asks for one animation frame however often a frame is requested, and cancels it', () => {
    const timing = new FakeTiming();
    const scheduler = new PageFrameScheduler(timing);
    const runner = recordingRunner();
    scheduler.attach(runner);

    scheduler.requestFrame();
    scheduler.requestFrame();
    expect(timing.frames.size).toBe(1);
    timing.displayFrame();
    expect(runner.calls).toEqual(['frame']);

    scheduler.requestFrame();
    const [handle] = timing.frames.keys();
    scheduler.cancelFrame();
    expect(timing.cancelled).toEqual([handle]);
    timing.displayFrame();
    expect(runner.calls).toEqual(['frame']);

    scheduler.requestFrame();
    timing.displayFrame();
    expect(runner.calls).toEqual(['frame', 'frame']);
  });

  it('never calls into the engine after it is stopped', () => {
    const timing = new FakeTiming();
    const scheduler = new PageFrameScheduler(timing);
    const runner = recordingRunner();
    scheduler.attach(runner);
    scheduler.requestSoon();
    scheduler.requestFrame();

    scheduler.stop();
    expect(timing.frames.size).toBe(0);
    scheduler.requestSoon();
    scheduler.requestFrame();
    timing.endOfStep();
    timing.displayFrame();
    expect(runner.calls).toEqual([]);
  });
});
