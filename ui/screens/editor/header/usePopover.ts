import { useEffect, useRef, useState, type RefObject } from 'react';

/**
 * One popover's open state; a pointer press outside the element behind `ref` closes it. The
 * optional callback hears every change (the screen stops canvas scrolling under the zoom one).
 */
export function usePopover(ref: RefObject<HTMLElement | null>, onChange?: (open: boolean) => void) {
  const [open, setOpenState] = useState(false);
  const onChangeRef = useRef(onChange);
  useEffect(() => {
    onChangeRef.current = onChange;
  }, [onChange]);

  const setOpen = (next: boolean) => {
    setOpenState(next);
    onChangeRef.current?.(next);
  };

  useEffect(() => {
    if (!open) return;
    const close = (event: PointerEvent) => {
      if (ref.current && event.target instanceof Node && ref.current.contains(event.target)) return;
      setOpenState(false);
      onChangeRef.current?.(false);
    };
    document.addEventListener('pointerdown', close, true);
    return () => document.removeEventListener('pointerdown', close, true);
  }, [open, ref]);

  return { open, setOpen, toggle: () => setOpen(!open) };
}
