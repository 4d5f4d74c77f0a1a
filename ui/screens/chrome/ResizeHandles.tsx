import { useEffect, type CSSProperties, type PointerEvent as ReactPointerEvent } from 'react';
import { isDesktopHost, startResizeDragging, type ResizeDirection } from '../../bridge';
import { isMac, windowFilled, windowSquare } from './platform';
import { useWindowState } from './useWindowState';

const SQUARE_CLASS = 'desktop-window-square';

/**
 * The seven edge strips; the top right is left to the title bar's buttons. The bottom corners
 * reach past the 12-pixel rounding, so every visible pixel of the corner resizes both ways even
 * where the window is cut to its rounded shape; the top-left one stays clear of the buttons.
 */
const BOTTOM_CORNER = 16;
const STRIPS: readonly { direction: ResizeDirection; style: CSSProperties; cursor: string }[] = [
  { direction: 'North', style: { top: 0, left: 12, right: 128, height: 6 }, cursor: 'n-resize' },
  { direction: 'South', style: { bottom: 0, left: 8, right: 8, height: 6 }, cursor: 's-resize' },
  { direction: 'East', style: { right: 0, top: 32, bottom: 8, width: 6 }, cursor: 'e-resize' },
  { direction: 'West', style: { left: 0, top: 32, bottom: 8, width: 6 }, cursor: 'w-resize' },
  {
    direction: 'NorthWest',
    style: { top: 0, left: 0, width: 10, height: 10 },
    cursor: 'nw-resize',
  },
  {
    direction: 'SouthEast',
    style: { bottom: 0, right: 0, width: BOTTOM_CORNER, height: BOTTOM_CORNER },
    cursor: 'se-resize',
  },
  {
    direction: 'SouthWest',
    style: { bottom: 0, left: 0, width: BOTTOM_CORNER, height: BOTTOM_CORNER },
    cursor: 'sw-resize',
  },
];

function startResize(direction: ResizeDirection) {
  return (event: ReactPointerEvent) => {
    if (event.button !== 0) return;
    event.preventDefault();
    event.stopPropagation();
    void startResizeDragging(direction).catch(() => undefined);
  };
}

function Strips() {
  const state = useWindowState();
  const mac = isMac();
  const square = windowSquare(state, mac);

  useEffect(() => {
    const root = document.documentElement;
    root.classList.toggle(SQUARE_CLASS, square);
    return () => root.classList.remove(SQUARE_CLASS);
  }, [square]);

  if (windowFilled(state)) return null;
  return (
    <>
      {STRIPS.map(({ direction, style, cursor }) => (
        <div
          key={direction}
          data-resize-direction={direction}
          onPointerDown={startResize(direction)}
          style={{ ...style, cursor, position: 'fixed', zIndex: 40 }}
        />
      ))}
    </>
  );
}

/** Invisible strips along the window edges that resize the undecorated window; host only. */
export function ResizeHandles() {
  return isDesktopHost() ? <Strips /> : null;
}
