import { afterEach, describe, expect, it, vi } from 'vitest';
import { closeLater } from './closeLater';

afterEach(() => {
  vi.useRealTimers();
});

describe('closing the live session of an editor that went away', () => {
  it.each([
    ['ends the session when no newer controller started', false, true],
    ['leaves it to the newer controller of a remount', true, false],
  ])('%s', (_name, remounted, ends) => {
    vi.useFakeTimers();
    const generation = { current: 1 };
    const controller = { dispose: vi.fn() };
    closeLater(controller, generation);
    if (remounted) generation.current += 1;
    vi.advanceTimersByTime(99);
    expect(controller.dispose).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(controller.dispose).toHaveBeenCalledWith(ends);
  });
});
