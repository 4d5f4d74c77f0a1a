export { useEditorEngine } from './useEditorEngine';
export type { EditorEngineState } from './useEditorEngine';
export { EMPTY_ENGINE_VIEW, readEngineView } from './engineView';
export type { EditorEngineView } from './engineView';
export { editorOperations, engineOffers } from './engineOperations';
export type { EditorEngineOperations, MirrorAxis } from './engineOperations';
export type {
  DrawingSelectionView,
  FractionPoint,
  MarqueeView,
  SelectionBox,
} from './selectionRecords';
export { useSketchOpening } from './useSketchOpening';
export { useBrushList } from './useBrushList';
export { useFontList } from './useFontList';
export type { FontList } from './useFontList';
export { reconcileSelectedBrush } from './hostLists';
export { loadFonts, userFontFamily } from './fontFaces';
