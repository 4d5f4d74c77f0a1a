// The handle that moves the mirror axis (modes x and y) or the mirror centre (circle).
import { useRef, type PointerEvent as ReactPointerEvent } from 'react';
import type { MirrorMode } from './pathAnchors';
import type { Point } from './transformMath';

export interface MirrorHandleProps {
  mode: MirrorMode;
  origin: Point;
  zoom: number;
  canvasWidth: number;
  canvasHeight: number;
  onChange: (origin: Point) => void;
}

const clamp = (v: number, max: number) => Math.min(Math.max(v, 0), max);

/** The origin the pointer sets: x only, y only, or both, kept on the canvas. */
export function mirrorOriginAt(
  mode: MirrorMode,
  origin: Point,
  pointer: Point,
  canvas: { width: number; height: number },
): Point {
  return {
    x: mode === 'y' ? origin.x : clamp(pointer.x, canvas.width),
    y: mode === 'x' ? origin.y : clamp(pointer.y, canvas.height),
  };
}

function Dot() {
  return (
    <span
      className="pointer-events-none absolute top-1/2 left-1/2 -translate-x-1/2 -translate-y-1/2 rounded-full"
      style={{ width: 12, height: 12, background: '#ffffff', border: '1px solid #000000' }}
    />
  );
}

export function MirrorHandle(props: MirrorHandleProps) {
  const { mode, origin, zoom } = props;
  const held = useRef<number | null>(null);
  const width = props.canvasWidth * zoom;
  const height = props.canvasHeight * zoom;

  const toDocument = (event: ReactPointerEvent<HTMLElement>): Point => {
    const layer = event.currentTarget.parentElement?.getBoundingClientRect();
    return {
      x: (event.clientX - (layer?.left ?? 0)) / zoom,
      y: (event.clientY - (layer?.top ?? 0)) / zoom,
    };
  };
  const down = (event: ReactPointerEvent<HTMLElement>) => {
    if (event.button !== 0) return;
    event.stopPropagation();
    event.preventDefault();
    event.currentTarget.setPointerCapture(event.pointerId);
    held.current = event.pointerId;
  };
  const move = (event: ReactPointerEvent<HTMLElement>) => {
    if (held.current !== event.pointerId) return;
    props.onChange(
      mirrorOriginAt(mode, origin, toDocument(event), {
        width: props.canvasWidth,
        height: props.canvasHeight,
      }),
    );
  };
  const up = (event: ReactPointerEvent<HTMLElement>) => {
    if (held.current === event.pointerId) held.current = null;
  };

  const common = {
    'data-testid': 'mirror-handle',
    'aria-label': mode === 'circle' ? 'Mirror centre' : 'Mirror axis',
    className: 'pointer-events-auto absolute touch-none',
    onPointerDown: down,
    onPointerMove: move,
    onPointerUp: up,
    onPointerCancel: up,
  };
  const line = 'pointer-events-none absolute';
  if (mode === 'x') {
    return (
      <div
        {...common}
        style={{ left: origin.x * zoom - 8, top: 0, width: 16, height, cursor: 'ew-resize' }}
      >
        <span
          className={line}
          style={{ left: 7.5, top: 0, width: 1, height, background: 'rgba(0,0,0,0.45)' }}
        />
        <Dot />
      </div>
    );
  }
  if (mode === 'y') {
    return (
      <div
        {...common}
        style={{ left: 0, top: origin.y * zoom - 8, width, height: 16, cursor: 'ns-resize' }}
      >
        <span
          className={line}
          style={{ left: 0, top: 7.5, width, height: 1, background: 'rgba(0,0,0,0.45)' }}
        />
        <Dot />
      </div>
    );
  }
  return (
    <div
      {...common}
      style={{
        left: origin.x * zoom - 14,
        top: origin.y * zoom - 14,
        width: 28,
        height: 28,
        cursor: 'move',
      }}
    >
      <span
        className={line}
        style={{ left: 13.5, top: 0, width: 1, height: 28, background: 'rgba(0,0,0,0.4)' }}
      />
      <span
        className={line}
        style={{ left: 0, top: 13.5, width: 28, height: 1, background: 'rgba(0,0,0,0.4)' }}
      />
      <Dot />
    </div>
  );
}
