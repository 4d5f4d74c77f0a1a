import type { ReactNode } from 'react';
import type { CanvasCursor } from './cursor';
import { displayCanvasSize } from './displayView';
import { canvasOffset } from './zoom';
import { BrushOutline } from './BrushOutline';
import { GridOverlay } from './GridOverlay';
import type { AreaSize } from './useCanvasView';

export interface CanvasViewProps {
  width: number;
  height: number;
  zoom: number;
  areaSize: AreaSize;
  bindArea(element: HTMLDivElement | null): void;
  bindCanvas(element: HTMLCanvasElement | null): void;
  canvas: HTMLCanvasElement | null;
  cursor: CanvasCursor;
  showGrid: boolean;
  gridSize: number;
  /** The canvas area does not scroll (while the zoom popover is open). */
  scrollFrozen: boolean;
  loaded: boolean;
  /** Drawn over the canvas, in the holder's coordinates (the tools' on-canvas controls). */
  overlays?: ReactNode;
}

const CHECKERBOARD = {
  backgroundColor: '#ffffff',
  backgroundImage: 'conic-gradient(#d4d4d4 25%, transparent 0 50%, #d4d4d4 0 75%, transparent 0)',
  backgroundSize: '16px 16px',
};

function cursorCss(cursor: CanvasCursor): string {
  if (cursor.kind === 'outline') return 'none';
  return cursor.css;
}

/**
 * The scroll area with the canvas at its zoom: centred while smaller than the area, with a
 * shadow and a checkerboard that shows through transparent pixels.
 */
export function CanvasView({
  width,
  height,
  zoom,
  areaSize,
  cursor,
  bindArea,
  bindCanvas,
  canvas,
  showGrid,
  gridSize,
  scrollFrozen,
  loaded,
  overlays,
}: CanvasViewProps) {
  const shownWidth = width * zoom;
  const shownHeight = height * zoom;
  const left = canvasOffset(width, areaSize.width, zoom);
  const top = canvasOffset(height, areaSize.height, zoom);
  const overflow = scrollFrozen ? 'hidden' : zoom > 1 ? 'scroll' : 'auto';
  const display = displayCanvasSize(width, height, zoom, areaSize);
  return (
    <div
      ref={bindArea}
      data-testid="canvas-area"
      data-canvas-area=""
      className="relative min-h-0 min-w-0 flex-1 bg-neutral-200"
      style={{ overflow }}
    >
      <div
        className="relative"
        style={{
          width: Math.max(areaSize.width, shownWidth),
          height: Math.max(areaSize.height, shownHeight),
        }}
      >
        <div
          data-canvas-holder
          data-testid="canvas-holder"
          className="absolute shadow-lg ring-1 ring-black/5"
          style={{ left, top, width: shownWidth, height: shownHeight, ...CHECKERBOARD }}
        >
          {/* The visible part of the document: it stays at the area's corner while it scrolls. */}
          <canvas
            ref={bindCanvas}
            data-testid="sketch-canvas"
            className="sticky top-0 left-0 block touch-none select-none"
            style={{ width: display.width, height: display.height, cursor: cursorCss(cursor) }}
          />
          {showGrid && (
            <GridOverlay width={width} height={height} gridSize={gridSize} zoom={zoom} />
          )}
          {overlays}
          {cursor.kind === 'outline' && <BrushOutline canvas={canvas} diameter={cursor.diameter} />}
        </div>
      </div>
      {!loaded && (
        <div
          role="status"
          className="absolute inset-0 flex items-center justify-center bg-white/70 text-sm text-neutral-600"
        >
          Opening sketch…
        </div>
      )}
    </div>
  );
}
