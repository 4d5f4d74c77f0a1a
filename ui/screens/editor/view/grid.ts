// The grid over the canvas: cells that divide the canvas exactly, drawn as crisp 1-pixel lines
// at display scale.

export interface GridCells {
  cols: number;
  rows: number;
  cellWidth: number;
  cellHeight: number;
}

export function gridCells(width: number, height: number, gridSize: number): GridCells {
  const size = Math.max(1, gridSize);
  const cols = Math.max(1, Math.round(width / size));
  const rows = Math.max(1, Math.round(height / size));
  return { cols, rows, cellWidth: width / cols, cellHeight: height / rows };
}

/**
 * Line positions along one axis of the displayed canvas: one at every cell start and one at the
 * far edge, each on a pixel centre inside the canvas, without repeating a position.
 */
export function gridLinePositions(
  count: number,
  cell: number,
  zoom: number,
  shown: number,
): number[] {
  const positions: number[] = [];
  const last = Math.max(0.5, shown - 0.5);
  for (let i = 0; i <= count; i++) {
    const raw = i === count ? shown : i * cell * zoom;
    const snapped = Math.min(last, Math.max(0.5, Math.round(raw) + 0.5));
    if (positions[positions.length - 1] !== snapped) positions.push(snapped);
  }
  return positions;
}

/** The grid as one SVG path over a displayed canvas of shownWidth × shownHeight. */
export function gridPath(
  cells: GridCells,
  zoom: number,
  shownWidth: number,
  shownHeight: number,
): string {
  const xs = gridLinePositions(cells.cols, cells.cellWidth, zoom, shownWidth);
  const ys = gridLinePositions(cells.rows, cells.cellHeight, zoom, shownHeight);
  const vertical = xs.map((x) => `M${x} 0V${shownHeight}`);
  const horizontal = ys.map((y) => `M0 ${y}H${shownWidth}`);
  return [...vertical, ...horizontal].join('');
}
