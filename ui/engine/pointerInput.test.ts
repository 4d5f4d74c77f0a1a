import { describe, expect, it } from 'vitest';
import {
  coalescedSamples,
  documentPoint,
  enginePointerEvent,
  type PointerLike,
} from './pointerInput';

const pen = (
  clientX: number,
  clientY: number,
  pressure: number,
  timeStamp: number,
): PointerLike => ({
  clientX,
  clientY,
  pointerType: 'pen',
  pressure,
  button: -1,
  buttons: 1,
  timeStamp,
});

describe('pointer input', () => {
  it('maps client positions through the canvas origin and the zoom, unrounded', () => {
    expect(documentPoint(130, 75, { left: 30, top: 25 }, 2)).toEqual({ x: 50, y: 25 });
    expect(documentPoint(10.5, 5, { left: 20, top: 0 }, 0.5)).toEqual({ x: -19, y: 10 });
  });

  it('keeps the event fields the engine dispatches on', () => {
    expect(enginePointerEvent(pen(40, 20, 0.4, 12.5), { left: 0, top: 0 }, 4)).toEqual({
      x: 10,
      y: 5,
      pointerType: 'pen',
      pressure: 0.4,
      button: -1,
      buttons: 1,
      time: 12.5,
    });
  });

  it('packs coalesced sub-events into one typed array', () => {
    expect(coalescedSamples([], { left: 0, top: 0 }, 1)).toBeNull();
    const packed = coalescedSamples(
      [pen(10, 10, 0.2, 1), pen(20, 30, Number.NaN, 2)],
      { left: 10, top: 0 },
      2,
    );
    expect(Array.from(packed ?? [])).toEqual([0, 5, 0.2, 1, 5, 15, Number.NaN, 2]);
  });
});
