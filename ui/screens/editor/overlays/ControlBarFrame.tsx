import type { ReactNode } from 'react';

/** The floating bar of element controls, centred under a box. */
export function ControlBarFrame(props: { centreX: number; top: number; children: ReactNode }) {
  return (
    <div
      data-selection-controls=""
      role="toolbar"
      aria-label="Selection controls"
      className="pointer-events-auto absolute z-10 flex -translate-x-1/2 items-center gap-1 rounded-lg border border-neutral-200 bg-white px-1.5 py-1 text-sm text-neutral-800 shadow-lg"
      style={{ left: props.centreX, top: props.top }}
      onPointerDown={(event) => event.stopPropagation()}
    >
      {props.children}
    </div>
  );
}
