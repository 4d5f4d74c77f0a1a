import { useEffect, useRef, useState, type RefObject } from 'react';
import { useDismiss } from '../../common/useDismiss';

/**
 * One popover's open state; a pointer press outside the element behind `ref`, or Escape, closes
 * it. The optional callback hears every change (the screen stops canvas scrolling under the zoom
 * one).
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

  useDismiss(ref, open ? () => setOpen(false) : null);

  return { open, setOpen, toggle: () => setOpen(!open) };
}
