import { useRef, type ReactNode } from 'react';
import { useShiftInside } from './keepInside';

/**
 * The floating bar of element controls, centred under a box at (`centreX`, `top`) and kept
 * wholly inside the visible canvas area. Where it does not fit below, its bottom goes to
 * `above` (the box's top less the gap) when given.
 */
export function ControlBarFrame(props: {
  centreX: number;
  top: number;
  above?: number;
  children: ReactNode;
}) {
  const bar = useRef<HTMLDivElement>(null);
  const shift = useShiftInside(
    bar,
    props.above === undefined ? undefined : props.above - props.top,
  );
  return (
    <div
      ref={bar}
      data-selection-controls=""
      role="toolbar"
      aria-label="Selection controls"
      className="pointer-events-auto absolute z-10 flex w-max -translate-x-1/2 items-center gap-1 rounded-lg border border-neutral-200 bg-white px-1.5 py-1 text-sm text-neutral-800 shadow-lg"
      style={{ left: props.centreX + shift.x, top: props.top + shift.y }}
      onPointerDown={(event) => event.stopPropagation()}
    >
      {props.children}
    </div>
  );
}
