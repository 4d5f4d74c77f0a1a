// The editor's header and the settings it edits.
export { EditorHeader } from './EditorHeader';
export type { EditorHeaderProps, HeaderSave } from './EditorHeader';
export { useGridSetting, useStabilizeSetting } from './useHeaderSettings';
export type { GridSetting } from './useHeaderSettings';
export {
  clampStabilize,
  gridCellLabel,
  gridCells,
  sliderToZoom,
  zoomPercent,
  zoomToSlider,
  ZOOM_MAX,
  ZOOM_MIN,
} from './headerRules';
export type { GridCells } from './headerRules';
