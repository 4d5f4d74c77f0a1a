// The on-canvas controls of the editor: one component the screen mounts over the canvas holder.
export { EditorOverlays } from './EditorOverlays';
export type { EditorOverlaysProps, EditorOverlaysView, TextEditTarget } from './EditorOverlays';
export type { OverlayFont } from './BarControls';
export type { MirrorMode } from './pathAnchors';
export type { DrawingSelectionInfo, MarqueeInfo } from './toolOperations';
export type { Point, TransformBoxValue } from './transformMath';
