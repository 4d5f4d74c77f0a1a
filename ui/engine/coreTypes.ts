// Types of the drawing core as its WebAssembly binding exposes it. Names are the engine's own, so
// page code reads like the engine's documentation. Bulk pixels cross as typed arrays. The
// operations the binding takes from the engine's operation table are declared in
// engineOperations.ts, generated from that table.
import type { EngineOperations, EnginePointerEvent } from './engineOperations';

export type { EngineOperations, EnginePointerEvent } from './engineOperations';

/** Options of the Emscripten loader of core.wasm. */
export interface CoreModuleOptions {
  /** The bytes of core.wasm (Node and tests); the page lets the loader fetch it instead. */
  wasmBinary?: ArrayBuffer | Uint8Array;
  locateFile?: (path: string, scriptDirectory: string) => string;
}

/** The loaded drawing core. */
export interface CoreModule {
  coreVersion(): string;
  SketchEngine: SketchEngineConstructor;
  /**
   * Replays a script of engine operations with the CPU compositor and seeded ids (the same code as
   * the command-line renderer). Throws `Error("line N: …")` on a bad line.
   */
  replayScript(script: string, width: number, height: number): ReplayResult;
  /** The largest width and height of a document; a larger engine is refused. */
  readonly maxDocumentSide: number;
  /** The most pixels an image from outside may have (every decoder checks it). */
  readonly maxImagePixels: number;
}

export interface ReplayResult {
  /** The final composite as a PNG file. */
  png: Uint8Array<ArrayBuffer>;
  /** The final document as sketch content. */
  content: string;
  /** The JSON report the command-line renderer prints with `--report`. */
  report: string;
}

// ---- Ports the page gives the engine ----

/**
 * "Run soon" and "next display frame". The engine asks; the page answers by calling
 * `runSoonTasks` at the end of the current script step and `runFrameTasks` at the next animation
 * frame. At most one request of each kind is outstanding.
 */
export interface FrameSchedulerPort {
  requestSoon(): void;
  requestFrame(): void;
  cancelFrame(): void;
}

/**
 * Decodes image data URLs the core cannot read itself. The page answers every request exactly
 * once with `imageDecoded` (straight RGBA) or `imageDecodeFailed`, later or at once.
 */
export interface ImageDecoderPort {
  decode(requestId: number, dataUrl: string): void;
}

/** What `TextRasterizerPort.measureLine` reports for one line in one font, in pixels. */
export interface LineMetrics {
  /** Advance width of the line. */
  width: number;
  /** Glyph bounding box: left of the start point, right of it, above and below the baseline. */
  actualBoundingBoxLeft: number;
  actualBoundingBoxRight: number;
  actualBoundingBoxAscent: number;
  actualBoundingBoxDescent: number;
  /** The font's bounding-box ascent (independent of the glyphs). */
  fontBoundingBoxAscent: number;
}

/** One line of text to draw. */
export interface TextLineDraw {
  /** CSS font shorthand, e.g. `italic bold 32px "quillmoth-font-ab12", sans-serif`. */
  font: string;
  /** CSS colour of the glyphs, e.g. `rgb(17,17,17)` or `rgba(17,17,17,0.5)`. */
  color: string;
  text: string;
  /** Start of the line on its alphabetic baseline, in target pixels. */
  x: number;
  y: number;
}

/** A drawn line: straight RGBA pixels whose top-left corner lies at (left, top) in the target. */
export interface TextLineImage {
  left: number;
  top: number;
  width: number;
  height: number;
  /** width × height × 4 bytes, row-major. */
  rgba: Uint8ClampedArray;
}

/**
 * Measures and draws single lines of text with the browser's fonts (including user fonts loaded
 * as CSS font faces). Synchronous.
 */
export interface TextRasterizerPort {
  /** Metrics of the line, or null when no drawing context can be made. */
  measureLine(font: string, text: string): LineMetrics | null;
  /**
   * The line drawn over transparency, cut to the pixels its glyphs can touch (an empty image for
   * a line without ink), or null when no drawing context can be made.
   */
  drawLine(line: TextLineDraw): TextLineImage | null;
}

/** A font as text layers name it; the port receives it as a CSS font shorthand. */
export interface FontSpec {
  /** CSS family list, e.g. `sans-serif` or `"quillmoth-font-ab12", sans-serif`. */
  family: string;
  /** Pixels. */
  size: number;
  bold: boolean;
  italic: boolean;
}

/** A line measured through the engine's text port, in pixels from its start on the baseline. */
export interface TextLineMeasure {
  width: number;
  ascent: number;
  descent: number;
  fontAscent: number;
}

/** A line drawn through the engine's text port: premultiplied RGBA at (left, top). */
export interface DrawnTextLine {
  left: number;
  top: number;
  width: number;
  height: number;
  pixels: Uint8Array<ArrayBuffer>;
}

export interface SketchEnginePorts {
  /**
   * CSS selector of the display <canvas> the compositor draws into with WebGL2, or null for the
   * CPU compositor (same composite, kept in wasm memory).
   */
  canvas: string | null;
  scheduler: FrameSchedulerPort;
  imageDecoder: ImageDecoderPort;
  /** Without it (or when it answers null) lines measure with fixed measures and draw nothing. */
  textRasterizer?: TextRasterizerPort;
  /** Seeds layer ids for reproducible tests; random ids when absent. */
  randomSeed?: number;
}

// ---- Records ----

export type Tool = 'select' | 'pen' | 'pencil' | 'eraser' | 'fill' | 'brush' | 'text' | 'shape';

export type Rgb = [number, number, number];

/** Where a reference image is drawn: the imported file and the rectangle it fills. */
export interface ReferencePlacement {
  dataUrl: string;
  x: number;
  y: number;
  width: number;
  height: number;
}

export interface TextRecord {
  content: string;
  x: number;
  y: number;
  fontSize: number;
  color: string;
  userFontId?: string;
  bold: boolean;
  italic: boolean;
}

export type ShapeType =
  'rect' | 'ellipse' | 'line' | 'arrow' | 'triangle' | 'star' | 'diamond' | 'pentagon' | 'path';

export interface ShapeAnchor {
  x: number;
  y: number;
  inX: number;
  inY: number;
  outX: number;
  outY: number;
}

export interface ShapeRecord {
  type: ShapeType;
  x1: number;
  y1: number;
  x2: number;
  y2: number;
  rotation: number;
  color: string;
  lineWidth: number;
  filled?: boolean;
  cornerRadius?: number;
  rounded?: boolean;
  closed?: boolean;
  anchors?: ShapeAnchor[];
}

/** A layer as the page sees it: its description, thumbnail and a revision for change checks. */
export interface LayerInfo {
  id: string;
  name: string;
  visible: boolean;
  /** Percent. */
  opacity: number;
  isBackground: boolean;
  isReference: boolean;
  referenceImage?: ReferencePlacement;
  isText: boolean;
  text?: TextRecord;
  isShape: boolean;
  shape?: ShapeRecord;
  /** PNG data URL, empty until made. */
  thumbnailUrl: string;
  /** Changes whenever the record, its pixels or its thumbnail changed. */
  revision: number;
}

/** An imported image file. */
export interface ImportedImage {
  imageDataUrl: string;
  imageWidth: number;
  imageHeight: number;
}

/** Two opposite corners of a box in document pixels. */
export interface PlacementBox {
  x1: number;
  y1: number;
  x2: number;
  y2: number;
}

/** A document-size picture: straight RGBA bytes (opaque, as composites start from white). */
export interface CompositeImage {
  width: number;
  height: number;
  pixels: Uint8Array<ArrayBuffer>;
}

/** Ends an asynchronous operation: null on success, else the error text. */
export type DoneCallback = ((error: string | null) => void) | null;
export type ChangeCallback = (() => void) | null;
/** Sends one live event to the other participants. */
export type CollabBroadcast =
  ((eventName: string, payload: Record<string, unknown>) => void) | null;

/** The payload of a `fill:apply` live event. */
export interface FillApplyPayload {
  fillId: string;
  userId: string;
  layerId: string;
  /** The document position as pressed, not rounded. */
  x: number;
  y: number;
  color: Rgb;
  isBackground: boolean;
}

export type LiquifyMode =
  'push' | 'twirl-left' | 'twirl-right' | 'pinch' | 'expand' | 'crystals' | 'edge' | 'reconstruct';

/** One application of the liquify brush. */
export interface LiquifyStamp {
  mode: LiquifyMode;
  /** max(1, size / 2) in document pixels. */
  radius: number;
  /** The "Pressure" setting / 100. */
  pressure?: number;
  /** The "Distortion" setting / 100. */
  distortion?: number;
  /** 0.05..1 for a pen, 1 otherwise. */
  pointerPressure?: number;
  /** 1, less during a glide. */
  amount?: number;
  /** The drag direction, not normalised; (1, 0) before the first move. */
  dirX?: number;
  dirY?: number;
}

// ---- Select, shape, text and pen-path tools ----

export type SelectionMode = 'rect' | 'lasso';
export type ClipboardKind = 'marquee' | 'text' | 'shape';

export interface DocumentPoint {
  x: number;
  y: number;
}

// ---- Selections, transform boxes and text measures ----

/**
 * A box in document pixels: two corners in the order they were made (x2 < x1 or y2 < y1
 * mirrors) and a clockwise rotation in degrees about the centre.
 */
export interface TransformBox {
  x1: number;
  y1: number;
  x2: number;
  y2: number;
  rotation: number;
}

/**
 * The floating marquee: lifted pixels over their layer until committed. `lassoPoints` (lasso
 * marquees only) holds the polygon as x, y pairs in fractions (0..1) of the box.
 */
export interface MarqueeState extends TransformBox {
  /** The layer the pixels were lifted from. */
  layerId: string;
  lassoPoints?: Float64Array;
}

/** The selection that clips strokes and fills; `lassoPoints` as in `MarqueeState`. */
export interface DrawingSelectionState extends TransformBox {
  lassoPoints?: Float64Array;
}

/** A selection to test a point against (for example the marquee's own box). */
export interface SelectionShape extends TransformBox {
  /** x, y pairs in fractions of the box; refused unless every value is a finite number. */
  lassoPoints?: Float64Array | number[];
}

export type MirrorAxis = 'horizontal' | 'vertical';

/** The extent of a text layer's block and where its first baseline lies inside it. */
export interface TextMeasure {
  x1: number;
  y1: number;
  x2: number;
  y2: number;
  baselineFromTop: number;
  baselineToBottom: number;
}

export type CornerHandle = 'nw' | 'ne' | 'se' | 'sw';

/** Fields to change in a text or shape record; null removes an optional field. */
export type RecordPatch<T> = { [K in keyof T]?: T[K] | null };

/** The transform box of the pointer tools (the same record). */
export type TransformBoxValue = TransformBox;

/** A pen-path anchor in document pixels, handles as offsets. */
export interface PixelAnchor {
  x: number;
  y: number;
  inX: number;
  inY: number;
  outX: number;
  outY: number;
}

export interface PointerToolsState {
  marqueeDrag: {
    start: DocumentPoint;
    end: DocumentPoint;
    lasso: boolean;
    lassoPoints: DocumentPoint[];
  } | null;
  shapeDrag: { start: DocumentPoint; end: DocumentPoint } | null;
  /** A press on a shape or text layer; `dragging` once it moves the layer. */
  moveDrag: { layerId: string; isText: boolean; dragging: boolean } | null;
  penPath: { anchors: PixelAnchor[]; placing: PixelAnchor | null; hover: DocumentPoint | null };
}

export interface TextEditRequest {
  layerId: string;
  /** All text selected (a new layer), else the caret at the end. */
  selectAll: boolean;
}

export interface SnapTarget {
  minX: number;
  maxX: number;
  minY: number;
  maxY: number;
  centerX: number;
  centerY: number;
}

export interface SnapGuide {
  orientation: 'vertical' | 'horizontal';
  /** Document pixels. */
  position: number;
  source: 'canvas' | 'element';
}

export interface SnapResult {
  box: TransformBoxValue;
  guides: SnapGuide[];
}

// ---- The engine object of the binding ----

export interface SketchEngineConstructor {
  /**
   * Throws `Error` with the compositor's message when the GPU canvas cannot start, and with "This
   * sketch is too large to open: width and height can be at most 8192 pixels." for a larger size.
   */
  new (width: number, height: number, ports: SketchEnginePorts): SketchEngineBinding;
}

/** The engine exactly as the binding exposes it (an embind object: free it with `delete`). */
export interface SketchEngineBinding extends EngineOperations {
  readonly width: number;
  readonly height: number;
  /** A new array on every read, bottom first. */
  readonly layers: LayerInfo[];
  readonly activeLayerId: string;
  readonly activeLayer: LayerInfo | null;
  readonly layerCounter: number;
  readonly canUndo: boolean;
  readonly canRedo: boolean;
  readonly isDrawing: boolean;
  readonly collabActive: boolean;
  readonly historyDepth: number;

  tool: Tool;
  colorRgb: Rgb;
  brushSize: number;
  /** Tool opacity as a fraction 0..1. */
  opacity: number;
  hardness: number;
  brushId: string | null;
  readonly selectedTextLayerId: string | null;
  readonly selectedShapeLayerId: string | null;
  collabUserId: string | null;
  collabBroadcast: CollabBroadcast;
  onLayersChanged: ChangeCallback;
  onHistoryChanged: ChangeCallback;
  onSelectionChanged: ChangeCallback;
  onDirty: ChangeCallback;
  /** Called after every change of the tool state, the engine's own ones included. */
  onToolStateChanged: ChangeCallback;

  addReference(image: ImportedImage, done: DoneCallback): void;
  updateReferencePlacement(layerId: string, box: PlacementBox): void;
  applyReference(image: ImportedImage, done: DoneCallback): void;

  /** Throws `Error("toBlob failed")` when a layer cannot be encoded. */
  serializeDocument(): string;
  loadDocument(content: string, done: DoneCallback): void;

  /** A `fill:apply` payload from another participant. */
  applyCollabFill(payload: FillApplyPayload): void;
  /** One stamp at (x, y); an unknown mode is ignored. */
  applyLiquify(x: number, y: number, stamp: LiquifyStamp): void;

  // ---- Selections (lifts from the active drawable layer) ----
  /** The floating marquee, a new object on every read; null without one. */
  readonly marquee: MarqueeState | null;
  /** The drawing selection, a new object on every read; null without one. */
  readonly drawingSelection: DrawingSelectionState | null;
  /**
   * Lifts the region under the box (either corner order, clipped to the document) or under the
   * lasso polygon (document x, y pairs) into a floating marquee; the layer looks unchanged and
   * nothing is recorded. Null when nothing can be lifted (no region, a text, shape or reference
   * layer). Throws `Error` for a box that is not an object or malformed lasso points.
   */
  createMarquee(
    box: PlacementBox,
    lassoPoints: Float64Array | number[] | null,
  ): MarqueeState | null;
  /** Merges the given box fields (numbers only) and redraws the layer. */
  updateMarquee(partial: Partial<TransformBox>): void;
  /** Redraws the marquee's layer: the layer without the lifted pixels, then them in the box. */
  applyMarquee(): void;
  /**
   * Whether a document point lies in the given selection, or without one in the drawing
   * selection (false when there is none).
   */
  pointInSelection(x: number, y: number, selection?: SelectionShape | null): boolean;

  // ---- Shape layers ----
  /**
   * A layer drawn from the shape at the top of the stack, active and selected, as one step; its
   * id, or null for an unknown type. Throws `Error` when the shape is not an object.
   */
  createShapeLayer(shape: ShapeRecord): string | null;
  /** Several shape layers as one step (nothing for an empty list); the last becomes selected. */
  createShapeLayers(shapes: ShapeRecord[]): string[];
  /**
   * Merges the given fields into the shape (null removes an optional one). Without `recordNow`
   * the change is recorded by `commitVectorTransform` or the selection's commit.
   */
  updateShape(layerId: string, partial: RecordPatch<ShapeRecord>, recordNow: boolean): void;
  selectShape(layerId: string | null): void;
  shapeBounds(layerId: string): TransformBox | null;
  /** The topmost shape layer (hidden ones included) whose hit area holds the point. */
  hitShape(x: number, y: number): string | null;

  // ---- Text layers ----
  updateText(layerId: string, partial: RecordPatch<TextRecord>, recordNow: boolean): void;
  selectText(layerId: string | null): void;
  textBounds(layerId: string): TransformBox | null;
  /** The block's extent and baselines, as a corner drag starts from; null for a non-text layer. */
  measureTextLayer(layerId: string): TextMeasure | null;
  /**
   * A corner drag of the text's box: the font size from the box height (never below 8), the
   * opposite corner kept where it was at the start. Recorded by the selection's commit.
   */
  resizeTextLayerFromCorner(
    layerId: string,
    startFontSize: number,
    startBounds: TextMeasure,
    newBoxHeight: number,
    handle: CornerHandle,
  ): void;

  compositeCanvas(): CompositeImage;
  /** Encoded bytes for "png" and "jpeg", null for "webp"; other words give PNG. */
  exportBlob(type: string): Uint8Array<ArrayBuffer> | null;
  layerPixelsDataUrl(layerId: string): string;
  /**
   * The save thumbnail as a JPEG data URL: 320 wide, as high as the aspect asks but at most 3200.
   */
  sketchThumbnail(): string;
  /** Decoded reference images still held by a layer or a history entry. */
  readonly decodedImageCount: number;
  /** A view over wasm memory (premultiplied RGBA), valid until the next call into the engine. */
  layerPixels(layerId: string): Uint8Array<ArrayBuffer> | null;
  /** A copy of the last displayed frame: premultiplied RGBA, row 0 at the top. */
  readDisplayPixels(): Uint8Array<ArrayBuffer> | null;
  destroy(): void;

  /** A line measured through the text port the engine draws text layers with. */
  measureTextLine(font: FontSpec, text: string): TextLineMeasure;
  /** A line drawn through that port, its start on the baseline at (x, y); color is straight RGBA. */
  drawTextLine(
    font: FontSpec,
    text: string,
    x: number,
    y: number,
    color: [number, number, number, number],
  ): DrawnTextLine;

  /** Points as x, y, pressure, time quadruples. */
  addStrokePoints(points: Float64Array): void;
  lastPressure(): number;
  /** A brush record as JSON and its stamp picture as a PNG or JPEG data URL. */
  setBrush(definition: string, stampImageDataUrl: string | null): void;
  /** Coalesced sub-events as x, y, raw pressure (NaN when missing), time quadruples. */
  pointerMove(event: EnginePointerEvent, coalesced: Float64Array | null): void;

  /**
   * Liquify mode: while on, presses start liquify strokes whose stamps are laid on animation
   * frames. Switching on keeps the active layer's baseline; switching off ends a running stroke
   * or glide and the liquify session. The settings (null keeps them) are taken first.
   */
  setLiquifyMode(on: boolean, settings: Partial<LiquifySettings> | null): void;
  readonly liquifyMode: boolean;
  /** The liquify panel's settings, a new object on every read. */
  readonly liquifySettings: LiquifySettings;
  /** The mirror mode ("none" when off) and its origin, a new object on every read. */
  readonly mirror: { mode: string; x: number; y: number };
  /** The liquify panel's settings; missing fields keep their values. */
  setLiquifySettings(settings: Partial<LiquifySettings>): void;
  /** The custom brush's grain picture as a data URL; null draws the procedural grain. */
  setBrushGrain(grainImageDataUrl: string | null): void;
  /** A live-session brush by id (record as JSON, stamp data URL); a null record forgets it. */
  setCollabBrush(
    brushId: string,
    definition: string | null,
    stampImageDataUrl: string | null,
  ): void;

  runSoonTasks(): void;
  runFrameTasks(): void;
  imageDecoded(
    requestId: number,
    width: number,
    height: number,
    rgba: Uint8Array | Uint8ClampedArray,
  ): void;
  imageDecodeFailed(requestId: number): void;

  // ---- Modes, drags, clipboard and snapping of the select, shape, text and pen-path tools ----
  selectionMode: SelectionMode;
  /** The shape the shape tool drags out. */
  shapeType: ShapeType;
  /** The corner radius new shapes get (the last one the user set). */
  shapeCornerRadius: number;
  /** The tool bar's bold and italic toggles for new text. */
  textBold: boolean;
  textItalic: boolean;
  /** Turning it off finishes a path in progress, open. */
  penPathMode: boolean;
  /** Drags in progress, for their previews; a new object on every read. */
  readonly pointerTools: PointerToolsState;
  /** Set when a press asks for the text editor; `onTextEditRequested` tells when. */
  readonly textEditRequest: TextEditRequest | null;
  onTextEditRequested: ChangeCallback;
  clearTextEditRequest(): void;
  readonly clipboardKind: ClipboardKind | null;
  /** What a moved element snaps onto; null while the marquee moves. */
  snapTargets(movingLayerId: string | null): SnapTarget[];
  /** A box moved with the transform box, snapped (not with Shift held), and its guides. */
  snapMove(box: TransformBoxValue, movingLayerId: string | null, shiftHeld: boolean): SnapResult;

  /** Frees the embind object. */
  delete(): void;
  isDeleted(): boolean;
}

/** The liquify panel's settings: Size 8..240, Pressure, Distortion and Momentum 0..100. */
export interface LiquifySettings {
  mode: LiquifyMode;
  size: number;
  pressure: number;
  distortion: number;
  momentum: number;
}

export type CollabStrokeEvent = 'stroke:begin' | 'stroke:points' | 'stroke:end' | 'stroke:cancel';

export type CollabTextEvent = 'text:upsert' | 'text:delete';

/** The payload of a live text event: the layer id, and for an upsert the whole record. */
export interface CollabTextPayload {
  layerId: string;
  userId: string;
  content?: string;
  x?: number;
  y?: number;
  fontSize?: number;
  color?: string;
  userFontId?: string | null;
  bold?: boolean;
  italic?: boolean;
  opacity?: number;
  layerName?: string;
}

export type CollabShapeEvent = 'shape:upsert' | 'shape:delete';

/** The payload of a live shape event: the layer id, and for an upsert the whole record. */
export interface CollabShapePayload {
  layerId: string;
  userId: string;
  shape?: Record<string, unknown>;
  opacity?: number;
  layerName?: string;
}

export type CollabLayerEvent =
  | 'layer:add'
  | 'layer:delete'
  | 'layer:update'
  | 'layer:reorder'
  | 'layer:pixels'
  | 'layer:restore';

/** The payload of a live layer event (fields by event). */
export interface CollabLayerPayload {
  userId: string;
  layerId?: string;
  name?: string;
  visible?: boolean;
  opacity?: number;
  index?: number;
  order?: string[];
  pixelsDataUrl?: string;
  isBackground?: boolean;
  isText?: boolean;
  text?: Record<string, unknown>;
  isShape?: boolean;
  shape?: Record<string, unknown>;
}

export type CollabHistoryEvent =
  | 'stroke:undo'
  | 'stroke:redo'
  | 'layer:undo'
  | 'layer:redo'
  | 'canvas:clear'
  | 'canvas:undo-clear'
  | 'layer:delete:undo'
  | 'layer:delete:redo';

/** The payload of a live history event (fields by event). */
export interface CollabHistoryPayload {
  userId: string;
  strokeId?: string;
  layerId?: string;
  pixelsDataUrl?: string;
  index?: number;
}

/** A point of a live stroke event. */
export interface CollabStrokePoint {
  x: number;
  y: number;
  pressure: number;
  time?: number;
}

/** The payload of a live stroke event (fields by event). */
export interface CollabStrokePayload {
  strokeId: string;
  userId: string;
  layerId?: string;
  tool?: 'pen' | 'pencil' | 'eraser' | 'brush';
  color?: [number, number, number];
  brushSize?: number;
  opacity?: number;
  hardness?: number;
  pointerType?: string;
  point?: CollabStrokePoint;
  brushId?: string;
  /** The sender's brush stroke seed and grain offset; receivers draw with them when sent. */
  seed?: number;
  grainOffset?: { x: number; y: number };
  /** The sender's logical clock at the begin: every participant orders finished strokes by it. */
  order?: number;
  points?: CollabStrokePoint[];
}
