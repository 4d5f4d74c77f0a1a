/** The pure rules behind the header's zoom control, grid menu and stabiliser. */

export const ZOOM_MIN = 0.05;
export const ZOOM_MAX = 4;
export const ZOOM_PRESETS: readonly { label: string; scale: number }[] = [
  { label: '25%', scale: 0.25 },
  { label: '50%', scale: 0.5 },
  { label: '100%', scale: 1 },
];
export const GRID_SIZE_MIN = 8;
export const GRID_SIZE_MAX = 80;
export const GRID_SIZE_STEP = 2;

const round4 = (value: number): number => Math.round(value * 10000) / 10000;

export const zoomPercent = (scale: number): number => Math.round(scale * 100);

/** Slider position 0..100 to a scale 0.05..4, rounded to 4 decimals. */
export const sliderToZoom = (position: number): number =>
  round4(ZOOM_MIN + (position * (ZOOM_MAX - ZOOM_MIN)) / 100);

/** The slider position that shows a scale. */
export const zoomToSlider = (scale: number): number =>
  Math.round(((scale - ZOOM_MIN) / (ZOOM_MAX - ZOOM_MIN)) * 100);

export interface GridCells {
  cols: number;
  rows: number;
  cellWidth: number;
  cellHeight: number;
}

/** Cells that divide the canvas exactly, each as close to `size` square as whole counts allow. */
export function gridCells(width: number, height: number, size: number): GridCells {
  const cols = Math.max(1, Math.round(width / size));
  const rows = Math.max(1, Math.round(height / size));
  return { cols, rows, cellWidth: width / cols, cellHeight: height / rows };
}

/** The cell size as the More menu shows it, e.g. "20 × 20". */
export function gridCellLabel(width: number, height: number, size: number): string {
  const cells = gridCells(width, height, size);
  return `${Math.round(cells.cellWidth)} × ${Math.round(cells.cellHeight)}`;
}

export const clampStabilize = (value: number): number =>
  Math.min(100, Math.max(0, Math.round(Number.isFinite(value) ? value : 0)));

export const stabilizeTooltip = (amount: number): string =>
  amount > 0 ? `Stabilize ${amount}%` : 'Stabilize off';
