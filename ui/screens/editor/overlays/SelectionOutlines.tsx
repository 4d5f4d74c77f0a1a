// Dashed outlines of selections that are not being transformed: the marquee being dragged (a
// rectangle or a lasso) and the drawing selection that clips strokes and fills.
import { SELECTION_BLUE } from './sizes';
import type { MarqueeDrag } from './toolDrags';
import type { DrawingSelectionInfo } from './toolOperations';
import { boxCentre, rotateVector } from './transformMath';

interface Scaled {
  zoom: number;
  canvasWidth: number;
  canvasHeight: number;
}

function Layer({
  zoom,
  canvasWidth,
  canvasHeight,
  children,
  testId,
}: Scaled & { children: React.ReactNode; testId: string }) {
  return (
    <svg
      data-testid={testId}
      className="pointer-events-none absolute top-0 left-0 overflow-visible"
      width={canvasWidth * zoom}
      height={canvasHeight * zoom}
    >
      {children}
    </svg>
  );
}

/** The marquee drag: the rectangle between start and end, or the lasso once it has two points. */
export function MarqueeDragPreview(props: Scaled & { drag: MarqueeDrag }) {
  const { drag, zoom } = props;
  const style = { fill: 'none', stroke: SELECTION_BLUE, strokeWidth: 1, strokeDasharray: '5 5' };
  if (drag.lasso) {
    if (drag.lassoPoints.length < 2) return null;
    const pts = drag.lassoPoints.map((p) => `${p.x * zoom},${p.y * zoom}`).join(' ');
    return (
      <Layer {...props} testId="marquee-preview">
        <polygon points={pts} {...style} />
      </Layer>
    );
  }
  const x = Math.min(drag.start.x, drag.end.x) * zoom;
  const y = Math.min(drag.start.y, drag.end.y) * zoom;
  const w = Math.abs(drag.end.x - drag.start.x) * zoom;
  const h = Math.abs(drag.end.y - drag.start.y) * zoom;
  return (
    <Layer {...props} testId="marquee-preview">
      <rect x={x} y={y} width={w} height={h} {...style} />
    </Layer>
  );
}

/** The drawing selection: rotated with its box, following the lasso polygon when there is one. */
export function DrawingSelectionOutline(props: Scaled & { selection: DrawingSelectionInfo }) {
  const { selection: s, zoom } = props;
  const c = boxCentre(s);
  const w = s.x2 - s.x1;
  const h = s.y2 - s.y1;
  const lasso = s.lassoPoints && s.lassoPoints.length >= 3 ? s.lassoPoints : null;
  const fractions = lasso ?? [
    { x: 0, y: 0 },
    { x: 1, y: 0 },
    { x: 1, y: 1 },
    { x: 0, y: 1 },
  ];
  const pts = fractions
    .map((f) => {
      const r = rotateVector(f.x * w - w / 2, f.y * h - h / 2, s.rotation);
      return `${(c.x + r.x) * zoom},${(c.y + r.y) * zoom}`;
    })
    .join(' ');
  return (
    <Layer {...props} testId="drawing-selection">
      <polygon
        points={pts}
        fill="none"
        stroke={SELECTION_BLUE}
        strokeWidth={1.5}
        strokeDasharray="5 5"
      />
    </Layer>
  );
}
