import { useMemo } from 'react';
import { gridCells, gridPath } from './grid';

export interface GridOverlayProps {
  width: number;
  height: number;
  gridSize: number;
  zoom: number;
}

/** Thin lines over the displayed canvas that divide it into whole cells; takes no pointer input. */
export function GridOverlay({ width, height, gridSize, zoom }: GridOverlayProps) {
  const shownWidth = width * zoom;
  const shownHeight = height * zoom;
  const path = useMemo(
    () => gridPath(gridCells(width, height, gridSize), zoom, shownWidth, shownHeight),
    [width, height, gridSize, zoom, shownWidth, shownHeight],
  );
  return (
    <svg
      data-testid="grid-overlay"
      className="pointer-events-none absolute top-0 left-0"
      width={shownWidth}
      height={shownHeight}
      aria-hidden="true"
    >
      <path
        d={path}
        stroke="rgba(0,0,0,0.1)"
        strokeWidth={1}
        fill="none"
        shapeRendering="crispEdges"
      />
    </svg>
  );
}
