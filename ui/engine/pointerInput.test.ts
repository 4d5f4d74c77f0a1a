import { describe, expect, it } from 'vitest';
import type { EnginePointerEvent } from './coreTypes';
import {
  attachPointerInput,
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

// A canvas at (10, 20) as far as the pointer path looks at one.
class FakeCanvas extends EventTarget {
  captured: number[] = [];
  getBoundingClientRect() {
    return { left: 10, top: 20 };
  }
  setPointerCapture(pointerId: number) {
    if (pointerId < 0) throw new Error('no such pointer');
    this.captured.push(pointerId);
  }
}

function pointer(type: string, clientX: number, button = 0, pointerId = 1): Event {
  const event = new Event(type);
  const fields = { clientX, clientY: 20, pointerType: 'mouse', pressure: 0.5, button, pointerId };
  for (const [key, value] of Object.entries({ ...fields, buttons: 1, timeStamp: 3 })) {
    Object.defineProperty(event, key, { value });
  }
  return event;
}

function recorder() {
  const calls: string[] = [];
  const note = (name: string) => (event: EnginePointerEvent) => calls.push(`${name} ${event.x}`);
  const target = {
    pointerDown: note('down'),
    pointerMove: note('move'),
    pointerUp: note('up'),
    pointerCancel: note('cancel'),
  };
  return { calls, target };
}

describe('the pointer path of the editor and the browser tests', () => {
  it('sends presses, moves and releases in document pixels, and only releases of heard presses', () => {
    const canvas = new FakeCanvas();
    const { calls, target } = recorder();
    const positions: number[] = [];
    const detach = attachPointerInput(canvas as unknown as HTMLElement, target, () => 2, {
      onPosition: (x) => positions.push(x),
    });
    canvas.dispatchEvent(pointer('pointerup', 30));
    canvas.dispatchEvent(pointer('pointerdown', 30));
    canvas.dispatchEvent(pointer('pointermove', 50));
    canvas.dispatchEvent(pointer('pointercancel', 50));
    canvas.dispatchEvent(pointer('pointerup', 50));
    canvas.dispatchEvent(pointer('pointerdown', 70, 2, -1));
    detach();
    canvas.dispatchEvent(pointer('pointerup', 70));
    expect(calls).toEqual(['down 10', 'move 20', 'cancel 20', 'down 30']);
    expect(positions).toEqual([20]);
    // A secondary press is not captured; a primary one whose pointer has gone is left alone.
    expect(canvas.captured).toEqual([1]);
  });

  it('leaves out what the screen takes, presses it refuses and an engine not yet there', () => {
    const canvas = new FakeCanvas();
    const { calls, target } = recorder();
    let engine: typeof target | null = null;
    let allowed = false;
    attachPointerInput(
      canvas as unknown as HTMLElement,
      () => engine,
      () => 1,
      {
        takeOwn: (event) => (event as PointerEvent).button === 1,
        pressAllowed: () => allowed,
      },
    );
    const press = () => {
      canvas.dispatchEvent(pointer('pointerdown', 15));
      canvas.dispatchEvent(pointer('pointerup', 15));
    };
    press();
    engine = target;
    press();
    canvas.dispatchEvent(pointer('pointerdown', 15, 1));
    allowed = true;
    press();
    expect(calls).toEqual(['down 5', 'up 5']);
  });
});
