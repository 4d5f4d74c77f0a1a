// What the transform box edits right now, and the snap targets around it.
import type { LayerInfo, ShapeRecord, TextRecord, Tool } from '../../../engine';
import { hasCorners, maxCornerRadius, shownCornerRadius } from './shapeGeometry';
import type { SnapTarget } from './snapping';
import type { MarqueeInfo } from './toolOperations';
import { rotatedBounds, type Point, type TransformBoxValue } from './transformMath';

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

/**
 * Every shape's box widened by half its line width (at least 1) and every text's bounds, except
 * the element being moved; plus the marquee when something else moves. Hidden layers count.
 */
export function collectSnapTargets(
  layers: readonly LayerInfo[],
  moving: TransformTarget,
  marquee: MarqueeInfo | null,
  textBounds: (layerId: string) => TransformBoxValue | null,
): SnapTarget[] {
  const movingId = moving.kind === 'marquee' ? null : moving.layer.id;
  const targets: SnapTarget[] = [];
  for (const layer of layers) {
    if (layer.id === movingId) continue;
    if (layer.isShape && layer.shape) {
      const s = layer.shape;
      const out = Math.max(1, s.lineWidth / 2);
      targets.push(
        rotatedBounds({
          x1: Math.min(s.x1, s.x2) - out,
          x2: Math.max(s.x1, s.x2) + out,
          y1: Math.min(s.y1, s.y2) - out,
          y2: Math.max(s.y1, s.y2) + out,
          rotation: s.rotation,
        }),
      );
    } else if (layer.isText && layer.text) {
      const box = textBounds(layer.id);
      if (box) targets.push(rotatedBounds(box));
    }
  }
  if (marquee && moving.kind !== 'marquee') targets.push(rotatedBounds(marquee));
  return targets;
}
