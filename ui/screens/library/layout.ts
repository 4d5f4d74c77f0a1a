/** Cards per row: one on narrow windows, at most two on medium ones, else the stored preference. */
export function libraryColumns(windowWidth: number, preferred: number): number {
  if (windowWidth < 640) return 1;
  if (windowWidth < 1024) return Math.min(preferred, 2);
  return preferred;
}

/** "1 sketch", "3 sketches". */
export const sketchCount = (count: number): string => `${count} sketch${count === 1 ? '' : 'es'}`;
