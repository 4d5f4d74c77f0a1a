// How every menu and popover closes: a pointer press outside it, or Escape.
import { useEffect, useRef, type RefObject } from 'react';

/**
 * While `onDismiss` is given, a pointer press outside the element behind `ref` or the Escape key
 * calls it. Escape is taken before anything else hears it: closing the menu is all it does.
 */
export function useDismiss(
  ref: RefObject<HTMLElement | null>,
  onDismiss: (() => void) | null,
): void {
  const latest = useRef(onDismiss);
  useEffect(() => {
    latest.current = onDismiss;
  });
  const active = onDismiss !== null;

  useEffect(() => {
    if (!active) return undefined;
    const press = (event: PointerEvent) => {
      const node = ref.current;
      if (node && event.target instanceof Node && node.contains(event.target)) return;
      latest.current?.();
    };
    const key = (event: KeyboardEvent) => {
      if (event.key !== 'Escape' || event.isComposing) return;
      event.preventDefault();
      event.stopPropagation();
      latest.current?.();
    };
    window.addEventListener('pointerdown', press, true);
    window.addEventListener('keydown', key, true);
    return () => {
      window.removeEventListener('pointerdown', press, true);
      window.removeEventListener('keydown', key, true);
    };
  }, [active, ref]);
}
