// The engine operations the overlays call for selections, shapes and text, behind one typed
// adapter: an operation the loaded core does not offer yet does nothing (reads give null), so
// the controls work against whichever core the page was built with.
import type {
  CornerHandle,
  FontSpec,
  LayerInfo,
  ShapeRecord,
  SketchEngine,
  TextMeasure,
  TextRecord,
} from '../../../engine';
import type { SnapTarget } from './snapping';
import type { Point, TransformBoxValue } from './transformMath';

/** A floating marquee as the overlays draw it; lasso points are fractions of the box. */
export interface MarqueeInfo extends TransformBoxValue {
  lassoPoints?: readonly Point[] | null;
}

/** The drawing selection: the same box and optional polygon. */
export type DrawingSelectionInfo = MarqueeInfo;

export type MirrorAxis = 'horizontal' | 'vertical';
export type ShapePatch = Partial<ShapeRecord>;
/** `userFontId: null` removes the user font. */
export type TextPatch = Partial<Omit<TextRecord, 'userFontId'>> & { userFontId?: string | null };

/** The operations as the binding names them. */
interface BoundToolOperations {
  updateMarquee(box: TransformBoxValue): void;
  commitMarqueeTransform(): void;
  deleteMarquee(): void;
  mirrorSelection(axis: MirrorAxis): void;
  updateShape(layerId: string, partial: ShapePatch, recordNow: boolean): void;
  commitShapeSelection(): void;
  updateText(layerId: string, partial: TextPatch, recordNow: boolean): void;
  textBounds(layerId: string): TransformBoxValue | null | undefined;
  commitTextEdit(layerId: string, content: string): void;
  cancelTextEdit(layerId: string, previousContent: string): void;
  commitTextSelection(): void;
  resizeTextLayerFromCorner(
    layerId: string,
    startFontSize: number,
    startBounds: TextMeasure,
    newBoxHeight: number,
    handle: CornerHandle,
  ): void;
  measureTextLayer(layerId: string): TextMeasure | null;
  /** What a moved element (none: the marquee) snaps onto. */
  snapTargets(movingLayerId: string | null): SnapTarget[];
}

export interface ToolOperations extends BoundToolOperations {
  /** Whether the core offers an operation under this name. */
  offers(name: keyof BoundToolOperations): boolean;
}

function method<K extends keyof BoundToolOperations>(
  engine: SketchEngine,
  name: K,
): BoundToolOperations[K] | null {
  const value: unknown = Reflect.get(engine, name);
  return typeof value === 'function' ? (value as BoundToolOperations[K]) : null;
}

export function toolOperations(engine: SketchEngine): ToolOperations {
  const call =
    <K extends keyof BoundToolOperations>(name: K) =>
    (...args: Parameters<BoundToolOperations[K]>): ReturnType<BoundToolOperations[K]> | null => {
      const fn = method(engine, name) as
        ((...a: unknown[]) => ReturnType<BoundToolOperations[K]>) | null;
      return fn ? fn(...args) : null;
    };
  return {
    offers: (name) => method(engine, name) !== null,
    updateMarquee: (box) => void call('updateMarquee')(box),
    commitMarqueeTransform: () => void call('commitMarqueeTransform')(),
    deleteMarquee: () => void call('deleteMarquee')(),
    mirrorSelection: (axis) => void call('mirrorSelection')(axis),
    updateShape: (id, partial, now) => void call('updateShape')(id, partial, now),
    commitShapeSelection: () => void call('commitShapeSelection')(),
    updateText: (id, partial, now) => void call('updateText')(id, partial, now),
    textBounds: (id) => {
      const bounds = call('textBounds')(id);
      if (bounds) return bounds;
      const layer = engine.layers.find((l) => l.id === id);
      return layer?.text ? measureTextBounds(engine, layer.text) : null;
    },
    commitTextEdit: (id, content) => void call('commitTextEdit')(id, content),
    cancelTextEdit: (id, previous) => void call('cancelTextEdit')(id, previous),
    commitTextSelection: () => void call('commitTextSelection')(),
    resizeTextLayerFromCorner: (id, size, bounds, height, handle) =>
      void call('resizeTextLayerFromCorner')(id, size, bounds, height, handle),
    measureTextLayer: (id) => call('measureTextLayer')(id) ?? null,
    snapTargets: (id) => call('snapTargets')(id) ?? [],
  };
}

export function textFamily(record: Pick<TextRecord, 'userFontId'>): string {
  return record.userFontId
    ? `"quillmoth-font-${record.userFontId.replace(/-/g, '')}", sans-serif`
    : 'sans-serif';
}

export function textFontSpec(record: TextRecord): FontSpec {
  return {
    family: textFamily(record),
    size: record.fontSize,
    bold: record.bold,
    italic: record.italic,
  };
}

interface LineBox {
  width: number;
  top: number;
  bottom: number;
}

function measureLine(
  engine: SketchEngine,
  record: TextRecord,
  line: string,
  baseline: number,
): LineBox {
  const m = engine.measureTextLine(textFontSpec(record), line === '' ? ' ' : line);
  const pad = Math.max(1, Math.round(0.02 * record.fontSize));
  const ascent = m.ascent > 0 ? m.ascent : m.fontAscent > 0 ? m.fontAscent : 0.75 * record.fontSize;
  const descent = m.descent > 0 ? m.descent : Math.max(1, 0.02 * record.fontSize);
  return {
    width: Math.max(1, m.width),
    top: baseline - ascent - pad,
    bottom: baseline + descent + pad,
  };
}

/**
 * The bounds of a text record measured through the engine's text port (line height 1.25 ×
 * size), optionally for other content than the record's; never rotated.
 */
export function measureTextBounds(
  engine: SketchEngine,
  record: TextRecord,
  content: string = record.content,
): TransformBoxValue {
  const lines = content
    .split('\n')
    .map((line, i) => measureLine(engine, record, line, record.y + i * 1.25 * record.fontSize));
  const width = Math.max(1, ...lines.map((l) => l.width));
  return {
    x1: record.x,
    x2: record.x + width,
    y1: Math.min(...lines.map((l) => l.top)),
    y2: Math.max(...lines.map((l) => l.bottom)),
    rotation: 0,
  };
}

export function layerById(layers: readonly LayerInfo[], id: string | null): LayerInfo | null {
  return id === null ? null : (layers.find((layer) => layer.id === id) ?? null);
}
