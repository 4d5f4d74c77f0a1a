// DOM pointer events on the display canvas → document points → the engine's pointer entry points.
// Positions are divided by the zoom, never rounded or clamped; coalesced sub-events cross into
// wasm as one Float64Array per move.
import type { EnginePointerEvent } from './coreTypes';
import { listenAll } from './elementListeners';

/** What the engine offers the pointer (the binding's pointer entry points). */
export interface PointerDispatchTarget {
  pointerDown(event: EnginePointerEvent): void;
  pointerMove(event: EnginePointerEvent, coalesced: Float64Array | null): void;
  pointerUp(event: EnginePointerEvent): void;
  pointerCancel(event: EnginePointerEvent): void;
}

/** The fields of a DOM pointer event the engine needs. */
export interface PointerLike {
  clientX: number;
  clientY: number;
  pointerType: string;
  pressure: number;
  button: number;
  buttons: number;
  timeStamp: number;
}

export interface CanvasOrigin {
  left: number;
  top: number;
}

/** The document position of a client position on a canvas shown at `zoom`. */
export function documentPoint(
  clientX: number,
  clientY: number,
  origin: CanvasOrigin,
  zoom: number,
): { x: number; y: number } {
  return { x: (clientX - origin.left) / zoom, y: (clientY - origin.top) / zoom };
}

export function enginePointerEvent(
  event: PointerLike,
  origin: CanvasOrigin,
  zoom: number,
): EnginePointerEvent {
  const { x, y } = documentPoint(event.clientX, event.clientY, origin, zoom);
  return {
    x,
    y,
    pointerType: event.pointerType,
    pressure: Number.isFinite(event.pressure) ? event.pressure : null,
    button: event.button,
    buttons: event.buttons,
    time: event.timeStamp,
  };
}

/** Coalesced sub-events as x, y, raw pressure, time quadruples; null when there are none. */
export function coalescedSamples(
  events: readonly PointerLike[],
  origin: CanvasOrigin,
  zoom: number,
): Float64Array | null {
  if (events.length === 0) return null;
  const packed = new Float64Array(events.length * 4);
  events.forEach((event, i) => {
    const { x, y } = documentPoint(event.clientX, event.clientY, origin, zoom);
    packed[i * 4] = x;
    packed[i * 4 + 1] = y;
    packed[i * 4 + 2] = Number.isFinite(event.pressure) ? event.pressure : Number.NaN;
    packed[i * 4 + 3] = event.timeStamp;
  });
  return packed;
}

/** The coalesced sub-events of a move as `coalescedSamples` packs them; null without any. */
export function moveSamples(
  event: PointerEvent,
  origin: CanvasOrigin,
  zoom: number,
): Float64Array | null {
  const subEvents =
    typeof event.getCoalescedEvents === 'function' ? event.getCoalescedEvents() : [];
  return coalescedSamples(subEvents, origin, zoom);
}

/**
 * Sends the canvas's pointer events to the engine; a press captures the pointer so that moves and
 * the release keep arriving outside the canvas. Returns the function that detaches it.
 */
export function attachPointerInput(
  canvas: HTMLElement,
  target: PointerDispatchTarget,
  zoom: () => number,
): () => void {
  const origin = (): CanvasOrigin => canvas.getBoundingClientRect();
  const down = (event: PointerEvent): void => {
    if (event.button === 0) canvas.setPointerCapture(event.pointerId);
    target.pointerDown(enginePointerEvent(event, origin(), zoom()));
  };
  const move = (event: PointerEvent): void => {
    const box = origin();
    const scale = zoom();
    target.pointerMove(enginePointerEvent(event, box, scale), moveSamples(event, box, scale));
  };
  const up = (event: PointerEvent): void => {
    target.pointerUp(enginePointerEvent(event, origin(), zoom()));
  };
  const cancel = (event: PointerEvent): void => {
    target.pointerCancel(enginePointerEvent(event, origin(), zoom()));
  };
  return listenAll(canvas, {
    pointerdown: down,
    pointermove: move,
    pointerup: up,
    pointercancel: cancel,
  });
}
