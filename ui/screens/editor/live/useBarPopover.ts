import { useRef, useState } from 'react';
import { useDismiss } from '../../common/useDismiss';

/** A session bar popover: toggled by its button, closed by a press outside or Escape. */
export function useBarPopover() {
  const [open, setOpen] = useState(false);
  const frame = useRef<HTMLDivElement>(null);
  useDismiss(frame, open ? () => setOpen(false) : null);
  return {
    open,
    frame,
    toggle: () => setOpen((shown) => !shown),
    close: () => setOpen(false),
  };
}
