// Pointer events on the display canvas: the middle button (or any button while Space is held)
// pans the canvas area; everything else goes to the engine's pointer dispatch in document pixels,
// with the coalesced sub-events of each move.
import { useEffect, useRef } from 'react';
import {
  attachPointerInput,
  capturePointer,
  listenAll,
  type PointerDispatchTarget,
} from '../../../engine';
import type { FrameTrace } from './frameTrace';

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
  /** Measures each pointer event's handling, when tracing. */
  trace?: FrameTrace | null;
}

const MIDDLE_BUTTON = 1;

export function useCanvasPointer(options: CanvasPointerOptions): void {
  const latest = useRef(options);
  useEffect(() => {
    latest.current = options;
  });
  const { canvas, area, trace } = options;

  useEffect(() => {
    if (!canvas || !area) return undefined;
    // At the canvas, capture listeners run before the others and later ones after them.
    const traceStart = (event: PointerEvent) => trace?.pointerStarted(event.timeStamp);
    const traceEnd = () => trace?.pointerEnded();
    if (trace) {
      canvas.addEventListener('pointermove', traceStart, true);
      canvas.addEventListener('pointerdown', traceStart, true);
    }
    let pan: { pointerId: number; x: number; y: number } | null = null;

    // The pan's own events; the rest go the engine's way.
    const takePan = (event: PointerEvent): boolean => {
      if (event.type === 'pointerdown') {
        if (event.button !== MIDDLE_BUTTON && !latest.current.panArmed()) return false;
        event.preventDefault();
        capturePointer(canvas, event.pointerId);
        pan = { pointerId: event.pointerId, x: event.clientX, y: event.clientY };
        return true;
      }
      if (!pan || event.pointerId !== pan.pointerId) return false;
      if (event.type === 'pointermove') {
        area.scrollLeft -= event.clientX - pan.x;
        area.scrollTop -= event.clientY - pan.y;
        pan.x = event.clientX;
        pan.y = event.clientY;
      } else {
        pan = null;
      }
      return true;
    };

    const detachPointer = attachPointerInput(
      canvas,
      () => latest.current.target,
      () => latest.current.zoomNow(),
      {
        takeOwn: takePan,
        pressAllowed: () => !latest.current.textEditorOpen(),
        onPosition: (x, y) => latest.current.onPointerPosition(x, y),
        documentBox: () =>
          (canvas.closest('[data-canvas-holder]') ?? canvas).getBoundingClientRect(),
      },
    );
    const suppress = (event: Event) => event.preventDefault();
    const doubleClick = () => latest.current.onDoubleClick();
    const suppressMiddle = (event: MouseEvent) => {
      if (event.button === MIDDLE_BUTTON) event.preventDefault();
    };

    const detachOthers = listenAll(canvas, {
      auxclick: suppressMiddle,
      mousedown: suppressMiddle,
      contextmenu: suppress,
      dblclick: doubleClick,
    });
    const detachTraceEnd = trace
      ? listenAll(canvas, { pointermove: traceEnd, pointerdown: traceEnd })
      : () => {};
    return () => {
      canvas.removeEventListener('pointermove', traceStart, true);
      canvas.removeEventListener('pointerdown', traceStart, true);
      detachTraceEnd();
      detachPointer();
      detachOthers();
    };
  }, [canvas, area, trace]);
}
