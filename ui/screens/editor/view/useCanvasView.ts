// The canvas view's zoom and scroll: fits the window on opening, on canvas size changes and on
// window resizes; zooms about the pointer on wheel steps and about the area's middle otherwise;
// a locked zoom stays as it is.
import { useCallback, useEffect, useLayoutEffect, useRef, useState } from 'react';
import { flushSync } from 'react-dom';
import { anchoredScroll, areaFitZoom, fitZoom, requestedZoom, type ZoomRequest } from './zoom';

export interface AreaSize {
  width: number;
  height: number;
}

export interface CanvasViewState {
  zoom: number;
  zoomLocked: boolean;
  setZoomLocked(locked: boolean): void;
  /** Zooms about the middle of the canvas area (the header's slider and presets). */
  setZoom(scale: number): void;
  /** Binds the scroll area element; the view listens to its wheel and size. */
  bindArea(element: HTMLDivElement | null): void;
  area: HTMLDivElement | null;
  areaSize: AreaSize;
  /** The current zoom for event handlers that must not wait for a render. */
  zoomNow(): number;
}

interface PendingScroll {
  left: number;
  top: number;
}

const windowFit = (width: number, height: number): number =>
  fitZoom(width, height, window.innerWidth, window.innerHeight);

/**
 * The fit in the room the canvas really has: the canvas area as laid out (scroll bars included,
 * since a fitted canvas shows none), or the window's estimate before the area exists.
 */
function fitIn(area: HTMLElement | null, width: number, height: number): number {
  if (!area) return windowFit(width, height);
  const box = area.getBoundingClientRect();
  return areaFitZoom(width, height, box.width, box.height);
}

/** The scroll position that keeps the canvas point under (anchorX, anchorY) in place. */
function scrollFor(
  area: HTMLElement,
  canvasSize: AreaSize,
  anchorX: number,
  anchorY: number,
  oldScale: number,
  newScale: number,
): PendingScroll {
  const box = area.getBoundingClientRect();
  const holder = area.querySelector<HTMLElement>('[data-canvas-holder]');
  const start = holder?.getBoundingClientRect() ?? box;
  return {
    left: anchoredScroll(
      {
        anchor: anchorX - box.left,
        canvasStart: start.left - box.left,
        canvasSize: canvasSize.width,
        areaSize: area.clientWidth,
      },
      oldScale,
      newScale,
    ),
    top: anchoredScroll(
      {
        anchor: anchorY - box.top,
        canvasStart: start.top - box.top,
        canvasSize: canvasSize.height,
        areaSize: area.clientHeight,
      },
      oldScale,
      newScale,
    ),
  };
}

export function useCanvasView(width: number, height: number): CanvasViewState {
  const [zoom, setZoomState] = useState(() => windowFit(width, height));
  const [zoomLocked, setZoomLocked] = useState(false);
  const [area, setArea] = useState<HTMLDivElement | null>(null);
  const [areaSize, setAreaSize] = useState<AreaSize>({ width: 0, height: 0 });
  const zoomRef = useRef(zoom);
  const lockedRef = useRef(zoomLocked);
  const pending = useRef<PendingScroll | null>(null);
  const canvasSize = useRef<AreaSize>({ width, height });
  const areaElement = useRef<HTMLDivElement | null>(null);

  useLayoutEffect(() => {
    zoomRef.current = zoom;
    lockedRef.current = zoomLocked;
    canvasSize.current = { width, height };
  });

  // Opening (once the area is laid out) and a new canvas size fit again, unless the zoom is locked.
  useLayoutEffect(() => {
    if (lockedRef.current) return;
    const next = fitIn(area, width, height);
    zoomRef.current = next;
    setZoomState(next);
  }, [area, width, height]);

  const change = useCallback((request: ZoomRequest): number | null => {
    const next = requestedZoom(zoomRef.current, lockedRef.current, request);
    return next === zoomRef.current ? null : next;
  }, []);

  /** Zooms about the area's middle; the scroll is applied right after the next layout. */
  const zoomAboutMiddle = useCallback(
    (request: ZoomRequest) => {
      const next = change(request);
      if (next === null) return;
      if (area) {
        const box = area.getBoundingClientRect();
        pending.current = scrollFor(
          area,
          canvasSize.current,
          box.left + area.clientWidth / 2,
          box.top + area.clientHeight / 2,
          zoomRef.current,
          next,
        );
      }
      zoomRef.current = next;
      setZoomState(next);
    },
    [area, change],
  );

  useLayoutEffect(() => {
    const scroll = pending.current;
    const element = areaElement.current;
    if (!element || !scroll) return;
    pending.current = null;
    element.scrollLeft = scroll.left;
    element.scrollTop = scroll.top;
  }, [zoom]);

  // Every window resize fits the window again.
  useEffect(() => {
    const onResize = () =>
      zoomAboutMiddle({ kind: 'fit', scale: fitIn(areaElement.current, width, height) });
    window.addEventListener('resize', onResize);
    return () => window.removeEventListener('resize', onResize);
  }, [width, height, zoomAboutMiddle]);

  // The wheel always zooms, never scrolls; the pointer's canvas point stays under the pointer.
  useEffect(() => {
    if (!area) return undefined;
    const onWheel = (event: WheelEvent) => {
      event.preventDefault();
      const next = change({ kind: 'wheel', deltaY: event.deltaY });
      if (next === null) return;
      const scroll = scrollFor(
        area,
        canvasSize.current,
        event.clientX,
        event.clientY,
        zoomRef.current,
        next,
      );
      zoomRef.current = next;
      flushSync(() => setZoomState(next));
      const element = areaElement.current;
      if (element) {
        element.scrollLeft = scroll.left;
        element.scrollTop = scroll.top;
      }
    };
    area.addEventListener('wheel', onWheel, { passive: false });
    return () => area.removeEventListener('wheel', onWheel);
  }, [area, change]);

  useEffect(() => {
    if (!area) return undefined;
    const measure = () => setAreaSize({ width: area.clientWidth, height: area.clientHeight });
    measure();
    const observer = new ResizeObserver(measure);
    observer.observe(area);
    return () => observer.disconnect();
  }, [area]);

  const setZoom = useCallback(
    (scale: number) => zoomAboutMiddle({ kind: 'set', scale }),
    [zoomAboutMiddle],
  );
  const zoomNow = useCallback(() => zoomRef.current, []);
  const bindArea = useCallback((element: HTMLDivElement | null) => {
    areaElement.current = element;
    setArea(element);
  }, []);

  return {
    zoom,
    zoomLocked,
    setZoomLocked,
    setZoom,
    bindArea,
    area,
    areaSize,
    zoomNow,
  };
}
