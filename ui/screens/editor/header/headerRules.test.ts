import { describe, expect, it } from 'vitest';
import {
  clampStabilize,
  gridCellLabel,
  gridCells,
  sliderToZoom,
  stabilizeTooltip,
  zoomPercent,
  zoomToSlider,
} from './headerRules';

describe('zoom slider', () => {
  it.each([
    [0, 0.05],
    [100, 4],
    [50, 2.025],
    [1, 0.0895],
  ])('position %d gives scale %d', (position, scale) => {
    expect(sliderToZoom(position)).toBe(scale);
  });

  it.each([
    [0.05, 0],
    [4, 100],
    [1, 24],
    [0.268, 6],
  ])('scale %d shows at position %d', (scale, position) => {
    expect(zoomToSlider(scale)).toBe(position);
  });

  it('every position survives a round trip through its scale', () => {
    for (let position = 0; position <= 100; position += 1) {
      expect(zoomToSlider(sliderToZoom(position))).toBe(position);
    }
  });

  it('shows the rounded percentage', () => {
    expect(zoomPercent(0.268)).toBe(27);
    expect(zoomPercent(0.0895)).toBe(9);
  });
});

describe('grid cells', () => {
  it.each([
    [1000, 710, 20, 50, 36, '20 × 20'],
    [5, 100, 20, 1, 5, '5 × 20'],
    [1920, 1080, 80, 24, 14, '80 × 77'],
    [3, 3, 8, 1, 1, '3 × 3'],
  ])('%d × %d at %d: %d columns, %d rows, cells %s', (w, h, g, cols, rows, label) => {
    const cells = gridCells(w, h, g);
    expect([cells.cols, cells.rows]).toEqual([cols, rows]);
    expect(cells.cellWidth * cols).toBeCloseTo(w, 9);
    expect(cells.cellHeight * rows).toBeCloseTo(h, 9);
    expect(gridCellLabel(w, h, g)).toBe(label);
  });

  it('1000 × 710 at 20 has cells 19.72 high', () => {
    expect(gridCells(1000, 710, 20).cellHeight).toBeCloseTo(19.72, 2);
  });
});

describe('stabiliser', () => {
  it.each([
    [-5, 0],
    [150, 100],
    [42.4, 42],
    [Number.NaN, 0],
  ])('%d is kept as %d', (value, kept) => {
    expect(clampStabilize(value)).toBe(kept);
  });

  it('names its amount in the tooltip', () => {
    expect(stabilizeTooltip(0)).toBe('Stabilize off');
    expect(stabilizeTooltip(35)).toBe('Stabilize 35%');
  });
});
