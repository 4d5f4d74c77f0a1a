// Pointer events on the display canvas: the middle button (or any button while Space is held)
// pans the canvas area; everything else goes to the engine's pointer dispatch in document pixels,
// with the coalesced sub-events of each move.
import { useEffect, useRef } from 'react';
import {
  enginePointerEvent,
  listenAll,
  moveSamples,
  type PointerDispatchTarget,
} from '../../../engine';

export interface CanvasPointerOptions {
  canvas: HTMLCanvasElement | null;
  area: HTMLElement | null;
  /** Null while the engine is not ready: presses do nothing. */
  target: PointerDispatchTarget | null;
  zoomNow(): number;
  /** True while Space is held. */
  panArmed(): boolean;
  /** True while the text editor is open: presses on the canvas are ignored. */
  textEditorOpen(): boolean;
  /** Every move over the canvas, in document pixels (for paste and the live cursor). */
  onPointerPosition(x: number, y: number): void;
  /** A double-click on the canvas (it finishes a pen path). */
  onDoubleClick(): void;
}

const MIDDLE_BUTTON = 1;
const PRIMARY_BUTTON = 0;

/** Keeps a pointer's events coming to the element; a pointer that is no longer active is left. */
function capture(element: Element, pointerId: number): void {
  try {
    element.setPointerCapture(pointerId);
  } catch {
    // The pointer ended before its press was handled; there is nothing left to capture.
  }
}

export function useCanvasPointer(options: CanvasPointerOptions): void {
  const latest = useRef(options);
  useEffect(() => {
    latest.current = options;
  });
  const { canvas, area } = options;

  useEffect(() => {
    if (!canvas || !area) return undefined;
    let pan: { pointerId: number; x: number; y: number } | null = null;
    // The engine only hears the rest of a press it heard the start of.
    let pressed = false;

    const down = (event: PointerEvent) => {
      const o = latest.current;
      if (event.button === MIDDLE_BUTTON || o.panArmed()) {
        event.preventDefault();
        capture(canvas, event.pointerId);
        pan = { pointerId: event.pointerId, x: event.clientX, y: event.clientY };
        return;
      }
      if (!o.target || o.textEditorOpen()) return;
      if (event.button === PRIMARY_BUTTON) capture(canvas, event.pointerId);
      pressed = true;
      o.target.pointerDown(enginePointerEvent(event, canvas.getBoundingClientRect(), o.zoomNow()));
    };

    const move = (event: PointerEvent) => {
      if (pan && event.pointerId === pan.pointerId) {
        area.scrollLeft -= event.clientX - pan.x;
        area.scrollTop -= event.clientY - pan.y;
        pan.x = event.clientX;
        pan.y = event.clientY;
        return;
      }
      const o = latest.current;
      const box = canvas.getBoundingClientRect();
      const scale = o.zoomNow();
      const main = enginePointerEvent(event, box, scale);
      o.onPointerPosition(main.x, main.y);
      if (!o.target) return;
      o.target.pointerMove(main, moveSamples(event, box, scale));
    };

    const release = (event: PointerEvent, cancelled: boolean) => {
      if (pan && event.pointerId === pan.pointerId) {
        pan = null;
        return;
      }
      const o = latest.current;
      if (!o.target || !pressed) return;
      pressed = false;
      const engineEvent = enginePointerEvent(event, canvas.getBoundingClientRect(), o.zoomNow());
      if (cancelled) o.target.pointerCancel(engineEvent);
      else o.target.pointerUp(engineEvent);
    };
    const up = (event: PointerEvent) => release(event, false);
    const cancel = (event: PointerEvent) => release(event, true);
    const suppress = (event: Event) => event.preventDefault();
    const doubleClick = () => latest.current.onDoubleClick();
    const suppressMiddle = (event: MouseEvent) => {
      if (event.button === MIDDLE_BUTTON) event.preventDefault();
    };

    return listenAll(canvas, {
      pointerdown: down,
      pointermove: move,
      pointerup: up,
      pointercancel: cancel,
      auxclick: suppressMiddle,
      mousedown: suppressMiddle,
      contextmenu: suppress,
      dblclick: doubleClick,
    });
  }, [canvas, area]);
}
