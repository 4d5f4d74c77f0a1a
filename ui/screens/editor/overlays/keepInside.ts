// Keeping a floating bar wholly inside the visible canvas area: the pure rule and the hook that
// follows the area's scroll, the window's size and the bar's own size.
import { useCallback, useEffect, useLayoutEffect, useRef, useState, type RefObject } from 'react';

export interface Rect {
  left: number;
  top: number;
  right: number;
  bottom: number;
}

export interface Shift {
  x: number;
  y: number;
}

/** Room kept between a bar and the edges of the visible area. */
export const EDGE_MARGIN = 8;

/** The shift along one axis that brings [start, end] inside [min, max]; the start wins. */
function axisShift(start: number, end: number, min: number, max: number): number {
  if (start < min || end - start > max - min) return min - start;
  if (end > max) return max - end;
  return 0;
}

/**
 * The shift that brings `bar` inside `visible`, `margin` in from its edges. A bar that does not
 * fit below its box moves above it, its bottom at `flipBottom`, when it fits there.
 */
export function shiftInside(bar: Rect, visible: Rect, margin: number, flipBottom?: number): Shift {
  const min = { x: visible.left + margin, y: visible.top + margin };
  const max = { x: visible.right - margin, y: visible.bottom - margin };
  const x = axisShift(bar.left, bar.right, min.x, max.x);
  const height = bar.bottom - bar.top;
  if (bar.bottom > max.y && flipBottom !== undefined && flipBottom - height >= min.y) {
    return { x, y: Math.min(flipBottom, max.y) - bar.bottom };
  }
  return { x, y: axisShift(bar.top, bar.bottom, min.y, max.y) };
}

/** The part of the canvas area the user sees (without its scroll bars), else the window. */
function visibleArea(element: Element): Rect {
  const area = element.closest('[data-canvas-area]');
  if (!area) return { left: 0, top: 0, right: window.innerWidth, bottom: window.innerHeight };
  const box = area.getBoundingClientRect();
  const left = box.left + area.clientLeft;
  const top = box.top + area.clientTop;
  return { left, top, right: left + area.clientWidth, bottom: top + area.clientHeight };
}

const sameShift = (a: Shift, b: Shift) => Math.abs(a.x - b.x) < 0.5 && Math.abs(a.y - b.y) < 0.5;

/**
 * The shift that keeps the element behind `ref` inside the visible canvas area; `flipBy` is how
 * far up its bottom goes, from its unshifted top, when it moves above its box.
 */
export function useShiftInside(ref: RefObject<HTMLElement | null>, flipBy?: number): Shift {
  const [shift, setShift] = useState<Shift>({ x: 0, y: 0 });
  const applied = useRef(shift);
  const flip = useRef(flipBy);

  const measure = useCallback(() => {
    const element = ref.current;
    if (!element) return;
    const rect = element.getBoundingClientRect();
    const { x, y } = applied.current;
    const bar = {
      left: rect.left - x,
      top: rect.top - y,
      right: rect.right - x,
      bottom: rect.bottom - y,
    };
    const flipBottom = flip.current === undefined ? undefined : bar.top + flip.current;
    const next = shiftInside(bar, visibleArea(element), EDGE_MARGIN, flipBottom);
    if (sameShift(next, applied.current)) return;
    applied.current = next;
    setShift(next);
  }, [ref]);

  // Every render may have moved the bar or changed its contents.
  useLayoutEffect(() => {
    flip.current = flipBy;
    measure();
  });

  useEffect(() => {
    const element = ref.current;
    if (!element) return undefined;
    const area = element.closest('[data-canvas-area]');
    const observer = new ResizeObserver(measure);
    observer.observe(element);
    area?.addEventListener('scroll', measure);
    window.addEventListener('resize', measure);
    return () => {
      observer.disconnect();
      area?.removeEventListener('scroll', measure);
      window.removeEventListener('resize', measure);
    };
  }, [ref, measure]);

  return shift;
}
