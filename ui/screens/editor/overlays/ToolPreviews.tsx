// Previews of what the shape tool and the pen path are about to create.
import type { ShapeRecord, ShapeType } from '../../../engine';
import { mirrorAnchors, tracePath, type MirrorMode, type PathAnchorPx } from './pathAnchors';
import { traceShape } from './shapeDrawing';
import type { PenPathState, ShapeDrag } from './toolDrags';
import type { Point } from './transformMath';
import { useOverlayCanvas } from './useOverlayCanvas';

interface CanvasSize {
  zoom: number;
  canvasWidth: number;
  canvasHeight: number;
}

const CANVAS_CLASS = 'pointer-events-none absolute top-0 left-0';

/** A canvas over the whole document at the current zoom, drawn by `draw` when `deps` change. */
function PreviewCanvas(props: {
  size: CanvasSize;
  testId: string;
  draw: (ctx: CanvasRenderingContext2D) => void;
  deps: readonly unknown[];
}) {
  const width = props.size.canvasWidth * props.size.zoom;
  const height = props.size.canvasHeight * props.size.zoom;
  const canvas = useOverlayCanvas(width, height, props.draw, props.deps);
  return (
    <canvas
      ref={canvas}
      data-testid={props.testId}
      className={CANVAS_CLASS}
      style={{ width, height }}
    />
  );
}

/** The shape being dragged out: current colour, the tool size as line width, no fill. */
export function ShapeCreationPreview(
  props: CanvasSize & {
    drag: ShapeDrag;
    type: ShapeType;
    color: string;
    lineWidth: number;
    cornerRadius: number;
  },
) {
  const { zoom, drag } = props;
  const draw = (ctx: CanvasRenderingContext2D) => {
    const shape: ShapeRecord = {
      type: props.type,
      x1: drag.start.x,
      y1: drag.start.y,
      x2: drag.end.x,
      y2: drag.end.y,
      rotation: 0,
      color: props.color,
      lineWidth: props.lineWidth,
      cornerRadius: props.cornerRadius,
    };
    traceShape(ctx, shape, zoom);
    ctx.strokeStyle = props.color;
    ctx.lineWidth = Math.max(1, props.lineWidth) * zoom;
    ctx.lineCap = 'butt';
    ctx.miterLimit = 2.5;
    ctx.lineJoin = props.cornerRadius > 0.25 ? 'round' : 'miter';
    ctx.stroke();
  };
  const deps = [
    zoom,
    drag.start.x,
    drag.start.y,
    drag.end.x,
    drag.end.y,
    props.type,
    props.color,
    props.lineWidth,
    props.cornerRadius,
  ];
  return <PreviewCanvas size={props} testId="shape-preview" draw={draw} deps={deps} />;
}

function strokePath(
  ctx: CanvasRenderingContext2D,
  anchors: readonly PathAnchorPx[],
  hover: Point | null,
  zoom: number,
) {
  if (anchors.length === 0) return;
  ctx.beginPath();
  tracePath(ctx, anchors, zoom);
  if (hover) ctx.lineTo(hover.x * zoom, hover.y * zoom);
  ctx.lineWidth = 1.5;
  ctx.strokeStyle = '#000000';
  ctx.lineCap = 'round';
  ctx.lineJoin = 'round';
  ctx.stroke();
}

/**
 * The pen path so far: the path (with a segment to the hover point while no anchor is being
 * placed), its anchors, the last anchor's handles, and mirrored copies at 0.55 opacity.
 */
export function PenPathPreview(
  props: CanvasSize & { path: PenPathState; mirrorMode: MirrorMode | null; mirrorOrigin: Point },
) {
  const { zoom, path } = props;
  const draw = (ctx: CanvasRenderingContext2D) => {
    const anchors = path.placing ? [...path.anchors, path.placing] : [...path.anchors];
    const hover = path.placing ? null : path.hover;
    ctx.globalAlpha = 0.55;
    for (const copy of mirrorAnchors(anchors, props.mirrorMode, props.mirrorOrigin)) {
      strokePath(ctx, copy, null, zoom);
    }
    ctx.globalAlpha = 1;
    strokePath(ctx, anchors, hover, zoom);
    const last = anchors[anchors.length - 1];
    if (last && (last.outX !== 0 || last.outY !== 0)) {
      ctx.beginPath();
      ctx.moveTo((last.x + last.inX) * zoom, (last.y + last.inY) * zoom);
      ctx.lineTo((last.x + last.outX) * zoom, (last.y + last.outY) * zoom);
      ctx.lineWidth = 1;
      ctx.strokeStyle = '#000000';
      ctx.stroke();
      ctx.beginPath();
      ctx.arc((last.x + last.outX) * zoom, (last.y + last.outY) * zoom, 3, 0, 2 * Math.PI);
      ctx.fillStyle = '#ffffff';
      ctx.fill();
      ctx.stroke();
    }
    for (const a of anchors) {
      ctx.beginPath();
      ctx.arc(a.x * zoom, a.y * zoom, 3.5, 0, 2 * Math.PI);
      ctx.fillStyle = '#ffffff';
      ctx.fill();
      ctx.lineWidth = 1.25;
      ctx.strokeStyle = '#000000';
      ctx.stroke();
    }
  };
  const deps = [zoom, path, props.mirrorMode, props.mirrorOrigin.x, props.mirrorOrigin.y];
  return <PreviewCanvas size={props} testId="pen-path-preview" draw={draw} deps={deps} />;
}
