// What the transform box edits right now.
import type { LayerInfo, ShapeRecord, TextRecord, Tool } from '../../../engine';
import { hasCorners, maxCornerRadius, shownCornerRadius } from './shapeGeometry';
import type { MarqueeInfo } from './toolOperations';
import type { Point, TransformBoxValue } from './transformMath';

export type TransformTarget =
  | { kind: 'marquee'; box: TransformBoxValue; outline: readonly Point[] | null }
  | { kind: 'shape'; layer: LayerInfo; shape: ShapeRecord; box: TransformBoxValue }
  | { kind: 'text'; layer: LayerInfo; text: TextRecord; box: TransformBoxValue }
  | { kind: 'reference'; layer: LayerInfo; box: TransformBoxValue };

export interface TargetSources {
  layers: readonly LayerInfo[];
  activeLayer: LayerInfo | null;
  marquee: MarqueeInfo | null;
  selectedShapeLayerId: string | null;
  selectedTextLayerId: string | null;
  tool: Tool;
  /** The text layer whose editor is open (its box is hidden meanwhile). */
  editingTextLayerId: string | null;
  textBounds: (layerId: string) => TransformBoxValue | null;
}

const find = (layers: readonly LayerInfo[], id: string | null) =>
  id === null ? undefined : layers.find((layer) => layer.id === id);

export function shapeBox(shape: ShapeRecord): TransformBoxValue {
  return { x1: shape.x1, y1: shape.y1, x2: shape.x2, y2: shape.y2, rotation: shape.rotation };
}

export function transformTarget(s: TargetSources): TransformTarget | null {
  if (s.marquee) {
    const { x1, y1, x2, y2, rotation } = s.marquee;
    const outline =
      s.marquee.lassoPoints && s.marquee.lassoPoints.length >= 3 ? s.marquee.lassoPoints : null;
    return { kind: 'marquee', box: { x1, y1, x2, y2, rotation }, outline };
  }
  const shapeLayer = find(s.layers, s.selectedShapeLayerId);
  if (shapeLayer?.shape) {
    return {
      kind: 'shape',
      layer: shapeLayer,
      shape: shapeLayer.shape,
      box: shapeBox(shapeLayer.shape),
    };
  }
  const textLayer = find(s.layers, s.selectedTextLayerId);
  if (textLayer?.text && textLayer.id !== s.editingTextLayerId) {
    const box = s.textBounds(textLayer.id);
    if (box) return { kind: 'text', layer: textLayer, text: textLayer.text, box };
  }
  const active = s.activeLayer;
  if (s.tool === 'select' && active?.isReference && active.referenceImage) {
    const { x, y, width, height } = active.referenceImage;
    return {
      kind: 'reference',
      layer: active,
      box: { x1: x, y1: y, x2: x + width, y2: y + height, rotation: 0 },
    };
  }
  return null;
}

/** The corner-radius handles a target offers: shapes with corners only. */
export function cornerRadiusOf(target: TransformTarget): { value: number; max: number } | null {
  if (target.kind !== 'shape' || !hasCorners(target.shape.type)) return null;
  return {
    value: shownCornerRadius(target.shape),
    max: maxCornerRadius(target.shape.type, target.shape),
  };
}
