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

/** What the screen around the canvas adds to the pointer path. */
export interface PointerInputHooks {
  /**
   * Takes an event the screen handles itself (a pan with the middle button or Space): true when
   * it did, and the engine does not hear it.
   */
  takeOwn?(event: PointerEvent): boolean;
  /** False while presses must not reach the engine (while the text editor is open). */
  pressAllowed?(): boolean;
  /** Every move over the canvas, in document pixels (for paste and the live cursor). */
  onPosition?(x: number, y: number): void;
  /**
   * Where the document's corner is on the screen, when the canvas shows only part of it (the
   * editor's view-sized canvas); the canvas's own box otherwise.
   */
  documentBox?(): DOMRect;
}

/** Keeps a pointer's events coming to the element; a pointer that is no longer active is left. */
export function capturePointer(element: Element, pointerId: number): void {
  try {
    element.setPointerCapture(pointerId);
  } catch {
    // The pointer ended before its press was handled; there is nothing left to capture.
  }
}

const PRIMARY_BUTTON = 0;

/**
 * Sends the canvas's pointer events to the engine (or to none while `target` answers null); a
 * primary press captures the pointer so that moves and the release keep arriving outside the
 * canvas, and the engine hears a release only of a press it heard. The editor and the browser
 * tests use this same path. Returns the function that detaches it.
 */
export function attachPointerInput(
  canvas: HTMLElement,
  target: PointerDispatchTarget | (() => PointerDispatchTarget | null),
  zoom: () => number,
  hooks: PointerInputHooks = {},
): () => void {
  const engine = typeof target === 'function' ? target : () => target;
  const documentBox = (): DOMRect => hooks.documentBox?.() ?? canvas.getBoundingClientRect();
  // The engine only hears the rest of a press it heard the start of.
  let pressed = false;
  const down = (event: PointerEvent): void => {
    if (hooks.takeOwn?.(event)) return;
    const current = engine();
    if (!current || hooks.pressAllowed?.() === false) return;
    if (event.button === PRIMARY_BUTTON) capturePointer(canvas, event.pointerId);
    pressed = true;
    current.pointerDown(enginePointerEvent(event, documentBox(), zoom()));
  };
  const move = (event: PointerEvent): void => {
    if (hooks.takeOwn?.(event)) return;
    const box = documentBox();
    const scale = zoom();
    const main = enginePointerEvent(event, box, scale);
    hooks.onPosition?.(main.x, main.y);
    engine()?.pointerMove(main, moveSamples(event, box, scale));
  };
  const release = (event: PointerEvent, cancelled: boolean): void => {
    if (hooks.takeOwn?.(event)) return;
    const current = engine();
    if (!current || !pressed) return;
    pressed = false;
    const engineEvent = enginePointerEvent(event, documentBox(), zoom());
    if (cancelled) current.pointerCancel(engineEvent);
    else current.pointerUp(engineEvent);
  };
  return listenAll(canvas, {
    pointerdown: down,
    pointermove: move,
    pointerup: (event) => release(event, false),
    pointercancel: (event) => release(event, true),
  });
}
