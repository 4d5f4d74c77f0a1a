// Snapping a moved box to the canvas lines and to other elements, with the guides to show.
import { rotatedBounds, type Bounds, type TransformBoxValue } from './transformMath';

export type SnapTarget = Bounds;

export interface SnapGuide {
  orientation: 'vertical' | 'horizontal';
  /** Document pixels. */
  position: number;
  source: 'canvas' | 'element';
}

export interface SnapResult {
  box: TransformBoxValue;
  guides: SnapGuide[];
}

/** Document pixels within which a line pulls the box onto it. */
export const SNAP_DISTANCE = 10;

interface Candidate {
  line: number;
  source: SnapGuide['source'];
}

interface Winner {
  offset: number;
  line: number;
  source: SnapGuide['source'];
}

function candidates(
  canvasSize: number,
  targets: readonly SnapTarget[],
  pick: (t: SnapTarget) => [number, number, number],
): Candidate[] {
  const lines: Candidate[] = [0, canvasSize / 2, canvasSize].map((line) => ({
    line,
    source: 'canvas',
  }));
  for (const target of targets) {
    for (const line of pick(target)) lines.push({ line, source: 'element' });
  }
  return lines;
}

/** The nearest alignment within the snap distance; the earlier one wins a tie. */
function bestAlignment(
  lines: Candidate[],
  min: number,
  max: number,
  centre: number,
): Winner | null {
  let best: Winner | null = null;
  let bestDistance = Infinity;
  for (const { line, source } of lines) {
    for (const edge of [min, max, centre]) {
      const offset = line - edge;
      const distance = Math.abs(offset);
      if (distance <= SNAP_DISTANCE && distance < bestDistance) {
        best = { offset, line, source };
        bestDistance = distance;
      }
    }
  }
  return best;
}

/**
 * Snaps a moved box: its rotated bounds, widened by the stroke outset, are aligned (min, max or
 * centre) with the nearest canvas or element line on each axis.
 */
export function snapMovedBox(
  box: TransformBoxValue,
  canvas: { width: number; height: number },
  targets: readonly SnapTarget[],
  strokeOutset = 0,
): SnapResult {
  const widened: TransformBoxValue = {
    ...box,
    x1: Math.min(box.x1, box.x2) - strokeOutset,
    x2: Math.max(box.x1, box.x2) + strokeOutset,
    y1: Math.min(box.y1, box.y2) - strokeOutset,
    y2: Math.max(box.y1, box.y2) + strokeOutset,
  };
  const b = rotatedBounds(widened);
  const onX = bestAlignment(
    candidates(canvas.width, targets, (t) => [t.minX, t.centerX, t.maxX]),
    b.minX,
    b.maxX,
    b.centerX,
  );
  const onY = bestAlignment(
    candidates(canvas.height, targets, (t) => [t.minY, t.centerY, t.maxY]),
    b.minY,
    b.maxY,
    b.centerY,
  );
  const dx = onX?.offset ?? 0;
  const dy = onY?.offset ?? 0;
  if (dx === 0 && dy === 0) return { box, guides: [] };
  const guides: SnapGuide[] = [];
  if (onX) guides.push({ orientation: 'vertical', position: onX.line, source: onX.source });
  if (onY) guides.push({ orientation: 'horizontal', position: onY.line, source: onY.source });
  return {
    box: { ...box, x1: box.x1 + dx, x2: box.x2 + dx, y1: box.y1 + dy, y2: box.y2 + dy },
    guides,
  };
}
