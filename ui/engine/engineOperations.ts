// Generated from the engine's operation table by `quillmoth-cli operations --typescript`; do not
// edit: a test fails when this file and the table differ.
import type {
  CollabHistoryEvent,
  CollabHistoryPayload,
  CollabLayerEvent,
  CollabLayerPayload,
  CollabShapeEvent,
  CollabShapePayload,
  CollabStrokeEvent,
  CollabStrokePayload,
  CollabTextEvent,
  CollabTextPayload,
  MirrorAxis,
} from './coreTypes';

/** The object pointerDown and its kin take; fields left out take their defaults. */
export interface EnginePointerEvent {
  x: number;
  y: number;
  /** Default "mouse". */
  pointerType?: string;
  pressure?: number | null;
  /** Default 0. */
  button?: number;
  /** Default 1. */
  buttons?: number;
  /** Default 0.0. */
  time?: number;
}

/** The engine operations the binding takes from the operation table. */
export interface EngineOperations {
  /** Adds an empty layer above the active one and makes it active. */
  addLayer(): void;
  /** Removes a layer (never the background or the only layer) as one step. */
  removeLayer(layerId: string): void;
  /** Shows or hides a layer. */
  toggleLayerVisibility(layerId: string): void;
  /** Renames a layer; a blank name keeps the old one. */
  renameLayer(layerId: string, name: string): void;
  /** Moves a layer to the place of another. */
  reorderLayer(layerId: string, targetLayerId: string): void;
  /** Sets a layer's opacity in percent; a gesture is recorded when it ends. */
  setLayerOpacity(layerId: string, value: number, gesture: boolean | undefined): void;
  /** Makes a layer the one tools draw on. */
  setActiveLayer(layerId: string): void;
  /** Clears the document to a blank one as one step. */
  clearAll(): void;
  /** Starts moving a reference layer's picture. */
  beginReferenceTransform(layerId: string): void;
  /** Records the reference move as one step. */
  commitReferenceTransform(): void;
  /** Remembers the active layer before the text tool takes over. */
  rememberPreTextActiveLayer(): void;
  /** Remembers the active layer before the shape tool takes over. */
  rememberPreShapeActiveLayer(): void;
  /** Makes the layer active again that was before the text tool. */
  restoreActiveLayerAfterText(): void;
  /** Makes the layer active again that was before the shape tool. */
  restoreActiveLayerAfterShape(): void;
  /** Undoes the last step. */
  undo(): void;
  /** Redoes the last undone step. */
  redo(): void;
  /** Records a pending opacity gesture or vector layer change as one step. */
  commitVectorTransform(): void;
  /** Asks for a composite of the whole display. */
  requestRender(): void;
  /** Starts a stroke at a point (pressure already normalised); refused silently when none can start. */
  beginStroke(
    x: number,
    y: number,
    pressure: number | undefined,
    time: number | undefined,
    pointerType: string | undefined,
  ): void;
  /** Ends the stroke: one step on the history. */
  endStroke(): void;
  /** Drops the stroke under way and restores the layer. */
  cancelStroke(): void;
  /** Sets the stabiliser, 0 (off) to 100. */
  setStabilizeAmount(value: number): void;
  /** Sets mirror drawing and its centre. */
  setMirror(mode: string, x: number, y: number): void;
  /** Forgets the brush and its id: the brush tool starts no stroke until one is set again. */
  clearBrush(): void;
  /** A stroke:begin, stroke:points, stroke:end or stroke:cancel of another participant. */
  applyCollabStroke(event: CollabStrokeEvent, payload: CollabStrokePayload): void;
  /** A press on the document: the engine picks the tool. */
  pointerDown(event: EnginePointerEvent): void;
  /** A release. */
  pointerUp(event: EnginePointerEvent): void;
  /** A cancelled pointer. */
  pointerCancel(event: EnginePointerEvent): void;
  /** Records the selected shape's changes. */
  commitShapeSelection(): void;
  /** A new empty "Text" layer at the rounded point in the current colour, active and selected; its id. */
  createTextLayer(
    x: number,
    y: number,
    bold: boolean | undefined,
    italic: boolean | undefined,
  ): string;
  /** Trims the content ("Text" when empty), names the layer from it and records. */
  commitTextEdit(layerId: string, content: string): void;
  /** Puts the content back without recording; the layer stays selected. */
  cancelTextEdit(layerId: string, previousContent: string): void;
  /** Records the selected text's changes. */
  commitTextSelection(): void;
  /** Redraws every text layer that uses a user font (call when fonts have loaded). */
  rerasterizeCustomFontText(): void;
  /** Records the marquee's changes since the last record as one step (none when unchanged). */
  commitMarqueeTransform(): void;
  /** Records, then drops the marquee; the pixels stay where they are. */
  commitMarquee(): void;
  /** Removes the lifted pixels (one step) and the marquee. */
  deleteMarquee(): void;
  /** Flips the marquee's pixels, or else the selected shape, as one step. */
  mirrorSelection(axis: MirrorAxis): void;
  /** Flips the marquee's pixels. */
  mirrorMarquee(axis: MirrorAxis): void;
  /** The marquee becomes the drawing selection (the marquee is committed). */
  activateDrawingSelection(): void;
  /** Drops the drawing selection. */
  clearDrawingSelection(): void;
  /** Forgets the marquee (without recording) and the drawing selection. */
  clearSelectionState(): void;
  /** Adds the anchor being placed, then finishes the path open. */
  finishPenPath(): void;
  /** Drops an anchor the double-click's second click placed, then finishes the path open. */
  penPathDoubleClick(): void;
  /** Copies the marquee, text or shape selection. */
  copySelection(): void;
  /** Pastes centred on a document point. */
  pasteSelection(x: number, y: number): void;
  /** Duplicates the selection in place. */
  duplicateSelection(): void;
  /** Floods the layer at (floor(x), floor(y)) with the current colour: one step and a fill:apply event when pixels changed; false for a missing, text or shape layer. */
  performFill(layerId: string, x: number, y: number, isBackground: boolean): boolean;
  /** Keeps the active layer's pixels for reconstruct, once per liquify session. */
  captureLiquifyBaseline(): void;
  /** Starts a liquify stroke; false when the active layer cannot be liquified (text, shape, reference or none). */
  beginLiquifyStroke(): boolean;
  /** Records the liquify stroke as one step (even when nothing changed). */
  endLiquifyStroke(): void;
  /** Ends the liquify session. */
  clearLiquifySession(): void;
  /** A text:upsert or text:delete of another participant. */
  applyCollabText(event: CollabTextEvent, payload: CollabTextPayload): void;
  /** A shape:upsert or shape:delete of another participant. */
  applyCollabShape(event: CollabShapeEvent, payload: CollabShapePayload): void;
  /** A layer:add, layer:delete, layer:update, layer:reorder, layer:pixels or layer:restore of another participant. */
  applyCollabLayer(event: CollabLayerEvent, payload: CollabLayerPayload): void;
  /** A stroke:undo, stroke:redo, layer:undo, layer:redo, canvas:clear, canvas:undo-clear, layer:delete:undo or layer:delete:redo of another participant. */
  applyCollabHistory(event: CollabHistoryEvent, payload: CollabHistoryPayload): void;
  /** Shows the document at an offset and scale on a display of width x height CSS pixels at a device pixel ratio, composited again from the layer textures. */
  setDisplayView(
    x: number,
    y: number,
    scale: number,
    dpr: number,
    width: number,
    height: number,
  ): void;
  /** What the display's uploads and composites have cost so far. */
  compositorTimes(): { uploads: number; uploadMs: number; composites: number; compositeMs: number };
}
