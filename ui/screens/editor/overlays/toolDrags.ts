// The drags the engine's pointer dispatch is in the middle of (a marquee, a new shape, a pen
// path), read from the engine after every pointer event so the overlays can preview them. A
// core that does not report a drag gives null.
import { useEffect, useState } from 'react';
import type { SketchEngine } from '../../../engine';
import type { PathAnchorPx } from './pathAnchors';
import type { Point } from './transformMath';

export interface MarqueeDrag {
  start: Point;
  end: Point;
  /** A lasso drag (else a rectangle). */
  lasso: boolean;
  /** Document points; empty for a rectangle. */
  lassoPoints: readonly Point[];
}

export interface ShapeDrag {
  start: Point;
  end: Point;
}

export interface PenPathState {
  /** Placed anchors, document pixels with handle offsets. */
  anchors: readonly PathAnchorPx[];
  /** The anchor under the pressed pointer, not yet added. */
  placing: PathAnchorPx | null;
  hover: Point | null;
}

export interface ToolDrags {
  marqueeDrag: MarqueeDrag | null;
  shapeDrag: ShapeDrag | null;
  penPath: PenPathState | null;
}

const NONE: ToolDrags = { marqueeDrag: null, shapeDrag: null, penPath: null };

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null;
}

function point(value: unknown): Point | null {
  if (Array.isArray(value)) {
    const [x, y] = value as unknown[];
    return typeof x === 'number' && typeof y === 'number' ? { x, y } : null;
  }
  if (!isRecord(value)) return null;
  const { x, y } = value;
  return typeof x === 'number' && typeof y === 'number' ? { x, y } : null;
}

function points(value: unknown): Point[] {
  if (!Array.isArray(value)) return [];
  return value.map(point).filter((p): p is Point => p !== null);
}

function anchor(value: unknown): PathAnchorPx | null {
  const at = point(value);
  if (!at || !isRecord(value)) return null;
  const num = (key: string) => (typeof value[key] === 'number' ? (value[key] as number) : 0);
  return { ...at, inX: num('inX'), inY: num('inY'), outX: num('outX'), outY: num('outY') };
}

/** The engine's `pointerTools` record: `marqueeDrag`, `shapeDrag` and `penPath`. */
export function readToolDrags(engine: SketchEngine | null): ToolDrags {
  if (!engine || engine.destroyed) return NONE;
  const tools: unknown = Reflect.get(engine, 'pointerTools');
  if (!isRecord(tools)) return NONE;
  const marquee = tools.marqueeDrag;
  const shape = tools.shapeDrag;
  const path = tools.penPath;
  const startEnd = (value: unknown) => {
    if (!isRecord(value)) return null;
    const start = point(value.start);
    const end = point(value.end);
    return start && end ? { start, end } : null;
  };
  const marqueeEnds = startEnd(marquee);
  const shapeEnds = startEnd(shape);
  let penPath: PenPathState | null = null;
  if (isRecord(path) && Array.isArray(path.anchors)) {
    penPath = {
      anchors: path.anchors.map(anchor).filter((a): a is PathAnchorPx => a !== null),
      placing: anchor(path.placing),
      hover: point(path.hover),
    };
  }
  return {
    marqueeDrag:
      marqueeEnds && isRecord(marquee)
        ? {
            ...marqueeEnds,
            lasso: marquee.lasso === true,
            lassoPoints: points(marquee.lassoPoints),
          }
        : null,
    shapeDrag: shapeEnds,
    penPath,
  };
}

const EVENTS = ['pointerdown', 'pointermove', 'pointerup', 'pointercancel', 'keydown'] as const;

/**
 * The engine's drags, re-read after every pointer event and key press on the page (the canvas
 * handles the event first; window listeners run after it).
 */
export function useToolDrags(engine: SketchEngine | null, watching: boolean): ToolDrags {
  const [drags, setDrags] = useState<ToolDrags>(NONE);
  useEffect(() => {
    if (!watching) return;
    let last = '';
    // Most pointer events change no drag; only a change renders the overlays again.
    const update = () => {
      const next = readToolDrags(engine);
      const key = JSON.stringify(next);
      if (key === last) return;
      last = key;
      setDrags(next);
    };
    for (const name of EVENTS) window.addEventListener(name, update);
    return () => {
      for (const name of EVENTS) window.removeEventListener(name, update);
    };
  }, [engine, watching]);
  return watching ? drags : NONE;
}
