export { useToolState, reconcileBrush } from './useToolState';
export type { ToolState, ToolStateOptions, ToolViewSnapshot } from './useToolState';
export { ToolColumn } from './ToolColumn';
export type { ToolColumnProps } from './ToolColumn';
export type { ToolBrush } from './brushPush';
export {
  isDrawingTool,
  LIQUIFY_MODES,
  MIRROR_MODES,
  SELECTION_MODES,
  SHAPE_TYPES,
  sizeMaximum,
  TOOL_DEFAULTS,
  TOOL_LABELS,
  TOOLS,
} from './toolTable';
export type {
  DrawingTool,
  LiquifySettings,
  MirrorMode,
  SelectionMode,
  ToolValues,
} from './toolTable';
export type { Point } from './toolReducer';
export { hexToRgb, rgbToHex } from './colour';
