// The tools of the column: labels, starting values and size maxima.
import type { LayerInfo, LiquifyMode, SelectionMode, ShapeType, Tool } from '../../../engine';

export type { SelectionMode };

export const TOOLS: readonly Tool[] = [
  'select',
  'pen',
  'pencil',
  'eraser',
  'fill',
  'brush',
  'text',
  'shape',
];

export type DrawingTool = 'pen' | 'pencil' | 'brush';

export const isDrawingTool = (tool: Tool): tool is DrawingTool =>
  tool === 'pen' || tool === 'pencil' || tool === 'brush';

export const TOOL_LABELS: Readonly<Record<Tool, string>> = {
  select: 'Select',
  pen: 'Pen',
  pencil: 'Pencil',
  eraser: 'Eraser',
  fill: 'Fill',
  brush: 'Brush',
  text: 'Text',
  shape: 'Shapes',
};

/** Size, opacity (percent) and hardness of one tool. */
export interface ToolValues {
  size: number;
  opacity: number;
  hardness: number;
}

export const TOOL_DEFAULTS: Readonly<Record<Tool, ToolValues>> = {
  select: { size: 6, opacity: 100, hardness: 100 },
  pen: { size: 6, opacity: 100, hardness: 100 },
  pencil: { size: 12, opacity: 100, hardness: 100 },
  eraser: { size: 30, opacity: 100, hardness: 100 },
  fill: { size: 6, opacity: 100, hardness: 100 },
  brush: { size: 24, opacity: 100, hardness: 100 },
  text: { size: 32, opacity: 100, hardness: 100 },
  shape: { size: 4, opacity: 100, hardness: 100 },
};

/** The pencil's grain falls apart when larger. */
export const sizeMaximum = (tool: Tool): number => (tool === 'pencil' ? 50 : 150);

export const SELECTION_MODES: readonly { id: SelectionMode; label: string }[] = [
  { id: 'rect', label: 'Rectangle select' },
  { id: 'lasso', label: 'Lasso select' },
];

/** Shape types the shapes menu offers (paths come from path mode). */
export type DraggedShapeType = Exclude<ShapeType, 'path'>;
export const SHAPE_TYPES: readonly { id: DraggedShapeType; label: string }[] = [
  { id: 'rect', label: 'Rectangle' },
  { id: 'ellipse', label: 'Ellipse' },
  { id: 'line', label: 'Line' },
  { id: 'arrow', label: 'Arrow' },
  { id: 'triangle', label: 'Triangle' },
  { id: 'star', label: 'Star' },
  { id: 'diamond', label: 'Diamond' },
  { id: 'pentagon', label: 'Pentagon' },
];

export type MirrorMode = 'x' | 'y' | 'circle';
export const MIRROR_MODES: readonly { id: MirrorMode; label: string }[] = [
  { id: 'x', label: 'Mirror X' },
  { id: 'y', label: 'Mirror Y' },
  { id: 'circle', label: 'Circle' },
];

export const LIQUIFY_MODES: readonly { id: LiquifyMode; label: string }[] = [
  { id: 'push', label: 'Push' },
  { id: 'twirl-left', label: 'Twirl Left' },
  { id: 'twirl-right', label: 'Twirl Right' },
  { id: 'pinch', label: 'Pinch' },
  { id: 'expand', label: 'Expand' },
  { id: 'crystals', label: 'Crystals' },
  { id: 'edge', label: 'Edge' },
  { id: 'reconstruct', label: 'Reconstruct' },
];

export interface LiquifySettings {
  mode: LiquifyMode;
  /** Brush diameter in document pixels. */
  size: number;
  pressure: number;
  distortion: number;
  momentum: number;
}

export type LiquifyNumber = Exclude<keyof LiquifySettings, 'mode'>;

export const LIQUIFY_SLIDERS: readonly {
  key: LiquifyNumber;
  label: string;
  min: number;
  max: number;
}[] = [
  { key: 'size', label: 'Size', min: 8, max: 240 },
  { key: 'pressure', label: 'Pressure', min: 0, max: 100 },
  { key: 'distortion', label: 'Distortion', min: 0, max: 100 },
  { key: 'momentum', label: 'Momentum', min: 0, max: 100 },
];

export const LIQUIFY_DEFAULTS: LiquifySettings = {
  mode: 'push',
  size: 80,
  pressure: 50,
  distortion: 0,
  momentum: 0,
};

/** Text, shape and reference layers take only the select tool. */
export const layerLocksTools = (layer: LayerInfo | null): boolean =>
  layer !== null && (layer.isText || layer.isShape || layer.isReference);
