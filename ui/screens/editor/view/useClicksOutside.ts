// A mouse press outside the canvas holder commits the marquee and the selected shape and text,
// unless it lands on editor chrome (marked with data-editor-chrome), in the text editor or in
// the on-canvas selection controls.
import { useEffect, useRef } from 'react';

/** Elements whose presses leave canvas selections alone. */
export const KEEPS_SELECTION =
  '[data-canvas-holder], [data-editor-chrome], [data-text-editor], [data-selection-controls]';

export function pressKeepsSelection(target: EventTarget | null): boolean {
  return target instanceof Element && target.closest(KEEPS_SELECTION) !== null;
}

export function useClicksOutside(commitSelections: () => void): void {
  const latest = useRef(commitSelections);
  useEffect(() => {
    latest.current = commitSelections;
  });
  useEffect(() => {
    const press = (event: MouseEvent) => {
      if (!pressKeepsSelection(event.target)) latest.current();
    };
    window.addEventListener('mousedown', press, true);
    return () => window.removeEventListener('mousedown', press, true);
  }, []);
}
