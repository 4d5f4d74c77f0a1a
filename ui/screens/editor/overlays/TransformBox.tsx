// The on-canvas move, resize and rotate control shared by marquees, shapes, text and reference
// images. Pointer offsets are screen pixels divided by the zoom.
import { useRef, useState, type PointerEvent as ReactPointerEvent, type ReactNode } from 'react';
import { ControlBarFrame } from './ControlBarFrame';
import { SnapGuides } from './SnapGuides';
import { NARROW_SIZES, NORMAL_SIZES, SELECTION_BLUE, type ControlSizes } from './sizes';
import { snapMovedBox, type SnapGuide, type SnapTarget } from './snapping';
import {
  angleLabel,
  CORNER_HANDLES,
  dragCornerRadius,
  isCorner,
  knobRotation,
  moveBox,
  RADIUS_HANDLES,
  RESIZE_HANDLES,
  resizeBox,
  rotatedBounds,
  type HandleId,
  type Point,
  type RadiusHandle,
  type ResizeHandle,
  type TransformBoxValue,
} from './transformMath';

export interface TransformUpdateInfo {
  handleId: HandleId;
  startShape: TransformBoxValue;
}

export interface TransformBoxProps {
  box: TransformBoxValue;
  zoom: number;
  canvasWidth: number;
  canvasHeight: number;
  /** The snap targets around the box, asked for when a drag starts. */
  snapTargets: () => readonly SnapTarget[];
  /** A lasso outline as fractions of the box (drawn when it has at least three points). */
  outline?: readonly Point[] | null;
  /** Corner radius of the drawn outline, document pixels. */
  outlineRadius?: number;
  cornersOnly?: boolean;
  moveOnly?: boolean;
  hideRotation?: boolean;
  /** Half the line width of a shape: how far its drawn edge lies outside the box. */
  strokeOutset?: number;
  /** The aspect lock of narrow screens: corners keep the proportions. */
  aspectLocked?: boolean;
  narrow: boolean;
  /** Offers the corner-radius handles: the radius shown and its maximum. */
  cornerRadius?: { value: number; max: number } | null;
  onUpdate: (box: TransformBoxValue, info: TransformUpdateInfo) => void;
  onCornerRadius?: (radius: number) => void;
  onInteractionStart?: () => void;
  onInteractionEnd?: () => void;
  onDoubleClick?: () => void;
  /** A press on the body released without the pointer going more than 4 pixels away. */
  onTap?: () => void;
  /** The element controls shown in the floating bar under the box. */
  controls?: ReactNode;
  label: string;
}

interface Drag {
  pointerId: number;
  handle: HandleId;
  start: TransformBoxValue;
  client: Point;
  centre: Point;
  startRadius: number;
  targets: readonly SnapTarget[];
  /** The pointer went more than 4 screen pixels from the press point. */
  wandered: boolean;
}

const CURSORS: Record<ResizeHandle, string> = {
  nw: 'nwse-resize',
  se: 'nwse-resize',
  ne: 'nesw-resize',
  sw: 'nesw-resize',
  n: 'ns-resize',
  s: 'ns-resize',
  e: 'ew-resize',
  w: 'ew-resize',
};

function handleSpot(handle: ResizeHandle, w: number, h: number): Point {
  const x = handle.includes('w') ? 0 : handle.includes('e') ? w : w / 2;
  const y = handle.includes('n') ? 0 : handle.includes('s') ? h : h / 2;
  return { x, y };
}

function radiusSpot(handle: RadiusHandle, w: number, h: number, radius: number): Point {
  const inset = Math.min(Math.max(radius, 12), Math.min(w, h) / 2);
  const east = handle === 'radius-ne' || handle === 'radius-se';
  const south = handle === 'radius-se' || handle === 'radius-sw';
  return { x: east ? w - inset : inset, y: south ? h - inset : inset };
}

function BoxOutline(props: {
  box: TransformBoxValue;
  zoom: number;
  width: number;
  height: number;
  outline: readonly Point[] | null | undefined;
  radius: number;
}) {
  const { box, zoom, width, height, outline, radius } = props;
  const common = {
    fill: 'none',
    stroke: SELECTION_BLUE,
    strokeWidth: 1.5,
    strokeDasharray: '5 5',
  };
  let shape: ReactNode;
  if (outline && outline.length >= 3) {
    const left = Math.min(box.x1, box.x2);
    const top = Math.min(box.y1, box.y2);
    const points = outline
      .map((p) => {
        const x = (box.x1 + p.x * (box.x2 - box.x1) - left) * zoom;
        const y = (box.y1 + p.y * (box.y2 - box.y1) - top) * zoom;
        return `${x},${y}`;
      })
      .join(' ');
    shape = <polygon points={points} {...common} />;
  } else {
    const rx = radius > 0.25 ? radius * zoom : 0;
    shape = <rect x={0} y={0} width={width} height={height} rx={rx} ry={rx} {...common} />;
  }
  return (
    <svg
      className="pointer-events-none absolute top-0 left-0 overflow-visible"
      width={width}
      height={height}
    >
      {shape}
    </svg>
  );
}

function squareStyle(spot: Point, size: number, border: number, round: boolean) {
  return {
    left: spot.x - size / 2,
    top: spot.y - size / 2,
    width: size,
    height: size,
    border: `${border}px solid ${SELECTION_BLUE}`,
    borderRadius: round ? '50%' : 2,
    background: '#ffffff',
  } as const;
}

export function TransformBox(props: TransformBoxProps) {
  const { zoom, narrow, cornersOnly = false, moveOnly = false } = props;
  const sizes: ControlSizes = narrow ? NARROW_SIZES : NORMAL_SIZES;
  const drag = useRef<Drag | null>(null);
  const [guides, setGuides] = useState<SnapGuide[]>([]);
  const [angle, setAngle] = useState<string | null>(null);
  // The box as last sent, so the control follows the pointer even before the engine answers.
  const [liveBox, setLiveBox] = useState<TransformBoxValue | null>(null);
  const box = liveBox ?? props.box;

  const left = Math.round(Math.min(box.x1, box.x2) * zoom);
  const top = Math.round(Math.min(box.y1, box.y2) * zoom);
  const width = Math.max(1, Math.round(Math.abs(box.x2 - box.x1) * zoom));
  const height = Math.max(1, Math.round(Math.abs(box.y2 - box.y1) * zoom));
  const resizeHandles = moveOnly ? [] : cornersOnly ? CORNER_HANDLES : RESIZE_HANDLES;
  const showKnob = !cornersOnly && !moveOnly && !props.hideRotation;
  const radius = props.cornerRadius;
  const showRadius = !!radius && !cornersOnly && !moveOnly && width >= 32 && height >= 32;

  const press = (event: ReactPointerEvent<HTMLElement>) => {
    if (event.button !== 0) return;
    event.stopPropagation();
    event.preventDefault();
    const pressed = (event.target as Element).closest<HTMLElement>('[data-handle]');
    const handle = (pressed?.dataset.handle ?? 'move') as HandleId;
    const element = event.currentTarget;
    element.setPointerCapture(event.pointerId);
    const rect = element.getBoundingClientRect();
    drag.current = {
      pointerId: event.pointerId,
      handle,
      start: props.box,
      client: { x: event.clientX, y: event.clientY },
      centre: { x: rect.left + rect.width / 2, y: rect.top + rect.height / 2 },
      startRadius: radius?.value ?? 0,
      targets: handle === 'move' ? props.snapTargets() : [],
      wandered: false,
    };
    props.onInteractionStart?.();
  };

  const move = (event: ReactPointerEvent<HTMLElement>) => {
    const current = drag.current;
    if (!current || current.pointerId !== event.pointerId) return;
    const dx = (event.clientX - current.client.x) / zoom;
    const dy = (event.clientY - current.client.y) / zoom;
    const { handle, start } = current;
    if (Math.hypot(event.clientX - current.client.x, event.clientY - current.client.y) > 4) {
      current.wandered = true;
    }
    if (handle.startsWith('radius-')) {
      const next = dragCornerRadius(
        handle as RadiusHandle,
        current.startRadius,
        dx,
        dy,
        start.rotation,
        radius?.max ?? 0,
      );
      props.onCornerRadius?.(next);
      return;
    }
    let next: TransformBoxValue;
    if (handle === 'move') {
      next = moveBox(start, dx, dy);
      if (event.shiftKey) setGuides([]);
      else {
        const snapped = snapMovedBox(
          next,
          { width: props.canvasWidth, height: props.canvasHeight },
          current.targets,
          props.strokeOutset ?? 0,
        );
        next = snapped.box;
        setGuides(snapped.guides);
      }
    } else if (handle === 'rot') {
      const rotation = knobRotation(current.centre, { x: event.clientX, y: event.clientY });
      next = { ...start, rotation };
      setAngle(angleLabel(rotation));
    } else {
      const keep =
        isCorner(handle as ResizeHandle) &&
        (cornersOnly || event.shiftKey || props.aspectLocked === true);
      next = resizeBox(start, handle as ResizeHandle, dx, dy, keep);
    }
    setLiveBox(next);
    props.onUpdate(next, { handleId: handle, startShape: start });
  };

  const release = (event: ReactPointerEvent<HTMLElement>) => {
    const current = drag.current;
    if (!current || current.pointerId !== event.pointerId) return;
    drag.current = null;
    setGuides([]);
    setAngle(null);
    setLiveBox(null);
    props.onInteractionEnd?.();
    if (current.handle === 'move' && !current.wandered) props.onTap?.();
  };

  const bounds = rotatedBounds(box);
  return (
    <>
      <SnapGuides
        guides={guides}
        zoom={zoom}
        canvasWidth={props.canvasWidth}
        canvasHeight={props.canvasHeight}
      />
      <div
        data-transform-box=""
        data-selection-controls=""
        role="group"
        aria-label={props.label}
        className="pointer-events-auto absolute touch-none select-none"
        style={{
          left,
          top,
          width,
          height,
          transform: box.rotation ? `rotate(${box.rotation}deg)` : undefined,
          transformOrigin: 'center',
          cursor: 'move',
        }}
        onPointerDown={press}
        onPointerMove={move}
        onPointerUp={release}
        onPointerCancel={release}
        onDoubleClick={props.onDoubleClick}
      >
        <BoxOutline
          box={box}
          zoom={zoom}
          width={width}
          height={height}
          outline={props.outline}
          radius={props.outlineRadius ?? 0}
        />
        {showKnob && (
          <>
            <div
              className="pointer-events-none absolute"
              style={{
                left: width / 2 - 0.75,
                top: sizes.stemTop,
                width: 1.5,
                height: sizes.stemHeight,
                background: SELECTION_BLUE,
              }}
            />
            <div
              data-handle="rot"
              className="absolute"
              style={{
                ...squareStyle(
                  { x: width / 2, y: sizes.knobTop + sizes.knob / 2 },
                  sizes.knob,
                  sizes.handleBorder,
                  true,
                ),
                cursor: 'grab',
              }}
            />
            {angle !== null && (
              <div
                data-testid="rotation-label"
                className="pointer-events-none absolute rounded bg-neutral-900 px-1.5 py-0.5 text-xs whitespace-nowrap text-white tabular-nums"
                style={{
                  left: width / 2,
                  top: sizes.labelTop,
                  transform: `translateX(-50%) rotate(${-box.rotation}deg)`,
                }}
              >
                {angle}
              </div>
            )}
          </>
        )}
        {resizeHandles.map((handle) => (
          <div
            key={handle}
            data-handle={handle}
            className="absolute"
            style={{
              ...squareStyle(
                handleSpot(handle, width, height),
                sizes.handle,
                sizes.handleBorder,
                false,
              ),
              cursor: CURSORS[handle],
            }}
          />
        ))}
        {showRadius &&
          RADIUS_HANDLES.map((handle) => (
            <div
              key={handle}
              data-handle={handle}
              className="absolute"
              style={{
                ...squareStyle(
                  radiusSpot(handle, width, height, (radius?.value ?? 0) * zoom),
                  sizes.radiusHandle,
                  sizes.handleBorder,
                  true,
                ),
                cursor: 'pointer',
              }}
            />
          ))}
      </div>
      {props.controls && (
        <ControlBarFrame
          centreX={bounds.centerX * zoom}
          top={bounds.maxY * zoom + sizes.barGap}
          above={bounds.minY * zoom + (showKnob ? sizes.knobTop : 0) - sizes.barGap}
        >
          {props.controls}
        </ControlBarFrame>
      )}
    </>
  );
}
