import { useCallback, useEffect, useLayoutEffect, useRef } from 'react';
import type { EngineOperations } from '../../../engine/engineOperations';
import { measuredDisplayView, sameDisplayView, type DisplayView } from './displayView';

/** What the display view needs of the engine. */
export type DisplayViewTarget = Pick<EngineOperations, 'setDisplayView'> & {
  readonly destroyed: boolean;
};

/**
 * Keeps the compositor's view equal to the canvas as laid out: after every render (zoom, size,
 * a new engine) and on every scroll of the area. The engine composites again from its layer
 * textures before the next paint; nothing is uploaded.
 */
export function useDisplayView(
  engine: DisplayViewTarget | null,
  canvas: HTMLCanvasElement | null,
  area: HTMLElement | null,
  zoom: number,
): void {
  const shown = useRef<DisplayView | null>(null);
  const sync = useCallback(() => {
    const holder = canvas?.closest('[data-canvas-holder]');
    if (!engine || engine.destroyed || !canvas || !holder) return;
    const view = measuredDisplayView(canvas, holder, zoom, window.devicePixelRatio || 1);
    if (sameDisplayView(shown.current, view)) return;
    shown.current = view;
    engine.setDisplayView(view.x, view.y, view.scale, view.dpr, view.width, view.height);
  }, [engine, canvas, zoom]);

  // A new engine starts with the document-sized display.
  useLayoutEffect(() => {
    shown.current = null;
  }, [engine]);
  useLayoutEffect(() => sync());
  useEffect(() => {
    if (!area) return undefined;
    area.addEventListener('scroll', sync, { passive: true });
    return () => area.removeEventListener('scroll', sync);
  }, [area, sync]);
}
