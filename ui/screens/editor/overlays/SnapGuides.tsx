import { CANVAS_GUIDE_PINK, SELECTION_BLUE } from './sizes';
import type { SnapGuide } from './snapping';

interface SnapGuidesProps {
  guides: readonly SnapGuide[];
  zoom: number;
  canvasWidth: number;
  canvasHeight: number;
}

/** Dashed lines across the whole canvas where a moved box snapped. */
export function SnapGuides({ guides, zoom, canvasWidth, canvasHeight }: SnapGuidesProps) {
  if (guides.length === 0) return null;
  const width = canvasWidth * zoom;
  const height = canvasHeight * zoom;
  return (
    <svg
      data-testid="snap-guides"
      className="pointer-events-none absolute top-0 left-0 overflow-visible"
      width={width}
      height={height}
    >
      {guides.map((guide) => {
        const at = Math.round(guide.position * zoom) + 0.5;
        const vertical = guide.orientation === 'vertical';
        return (
          <line
            key={`${guide.orientation}-${guide.position}`}
            data-guide={`${guide.orientation}:${guide.source}:${guide.position}`}
            x1={vertical ? at : 0}
            x2={vertical ? at : width}
            y1={vertical ? 0 : at}
            y2={vertical ? height : at}
            stroke={guide.source === 'canvas' ? CANVAS_GUIDE_PINK : SELECTION_BLUE}
            strokeWidth={1}
            strokeDasharray="4 4"
          />
        );
      })}
    </svg>
  );
}
