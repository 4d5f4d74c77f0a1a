// Resizing a text by a corner of its box: the font size follows the box height (never below 8)
// and the corner opposite the dragged one stays where it was.
import type { TextRecord } from '../../../engine';
import type { CornerHandle, TransformBoxValue } from './transformMath';

export const MIN_TEXT_SIZE = 8;

/** Bounds of a record as the engine measures them. */
export type MeasureText = (record: TextRecord) => TransformBoxValue;

export function resizedFontSize(
  startSize: number,
  startBox: TransformBoxValue,
  box: TransformBoxValue,
): number {
  const startHeight = Math.max(Math.abs(startBox.y2 - startBox.y1), 1);
  const height = Math.max(Math.abs(box.y2 - box.y1), 1);
  return Math.round(Math.max(MIN_TEXT_SIZE, (startSize * height) / startHeight));
}

export function resizeTextFromCorner(
  record: TextRecord,
  startSize: number,
  startBounds: TransformBoxValue,
  box: TransformBoxValue,
  handle: CornerHandle,
  measure: MeasureText,
): Pick<TextRecord, 'fontSize' | 'x' | 'y'> {
  const fontSize = resizedFontSize(startSize, startBounds, box);
  const sized = { ...record, fontSize };
  const bounds = measure(sized);
  const width = bounds.x2 - bounds.x1;
  const fromTop = sized.y - bounds.y1;
  const toBottom = bounds.y2 - sized.y;
  const keepLeft = handle === 'se' || handle === 'ne';
  const keepTop = handle === 'se' || handle === 'sw';
  return {
    fontSize,
    x: keepLeft ? startBounds.x1 : startBounds.x2 - width,
    y: keepTop ? startBounds.y1 + fromTop : startBounds.y2 - toBottom,
  };
}
