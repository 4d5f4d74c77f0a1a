// Whether an element has come near the visible part of the hub's scrolling page.
import { useEffect, useRef, useState } from 'react';
import { FONT_PREVIEW_MARGIN_PX, MORE_MARGIN_PX, PAGE_SIZE } from './hubRules';

/** Calls `onNear` once `element` is within `margin` pixels of the hub's visible area. */
function observeNear(element: Element, margin: number, onNear: () => void): () => void {
  const observer = new IntersectionObserver(
    (entries) => {
      if (entries.some((entry) => entry.isIntersecting)) onNear();
    },
    // The page scrolls inside the hub, so the margin must widen that box, not the window.
    { root: element.closest('[data-hub-scroll]'), rootMargin: `${margin}px` },
  );
  observer.observe(element);
  return () => observer.disconnect();
}

/**
 * How many of `total` items to show: a page at first and a page more each time the marker after
 * the last one comes near. Each page observes afresh, so one approach adds one page.
 */
export function useShowMore(total: number) {
  const [shown, setShown] = useState(PAGE_SIZE);
  const marker = useRef<HTMLDivElement>(null);
  const more = shown < total;
  useEffect(() => {
    const element = marker.current;
    if (!element || !more) return undefined;
    return observeNear(element, MORE_MARGIN_PX, () =>
      setShown((current) => (current === shown ? current + PAGE_SIZE : current)),
    );
  }, [shown, more]);
  return { shown, marker, more };
}

/** Turns true, for good, once the element behind the ref came near the view. */
export function useCameNear<T extends Element>() {
  const ref = useRef<T>(null);
  const [near, setNear] = useState(false);
  useEffect(() => {
    const element = ref.current;
    if (!element || near) return undefined;
    return observeNear(element, FONT_PREVIEW_MARGIN_PX, () => setNear(true));
  }, [near]);
  return { ref, near };
}
