// Everything the tools draw over the canvas: selection outlines and previews, the transform box
// with its control bar, the text editor and the mirror handle. Mounted over the canvas holder,
// in screen pixels (document × zoom) from the canvas's top-left corner.
import { useEffect, useMemo, useRef } from 'react';
import type { LayerInfo, ShapeType, SketchEngine, Tool } from '../../../engine';
import type { OverlayFont } from './BarControls';
import { TextControls } from './ElementControls';
import { MirrorHandle } from './MirrorHandle';
import type { MirrorMode } from './pathAnchors';
import { SelectionControls } from './SelectionControls';
import { DrawingSelectionOutline, MarqueeDragPreview } from './SelectionOutlines';
import { useNarrowWindow } from './sizes';
import { TextEditorOverlay } from './TextEditorOverlay';
import { useToolDrags } from './toolDrags';
import { toolOperations, type DrawingSelectionInfo, type MarqueeInfo } from './toolOperations';
import { PenPathPreview, ShapeCreationPreview } from './ToolPreviews';
import type { Point } from './transformMath';
import { transformTarget } from './transformTarget';

/** What the overlays read of the editor's engine snapshot. */
export interface EditorOverlaysView {
  layers: readonly LayerInfo[];
  activeLayer: LayerInfo | null;
  marquee: MarqueeInfo | null;
  drawingSelection: DrawingSelectionInfo | null;
  selectedTextLayerId: string | null;
  selectedShapeLayerId: string | null;
}

/**
 * The text layer whose editor is open, the content it had when the editor opened (Escape puts
 * it back), and where the caret starts (all text selected unless said otherwise).
 */
export interface TextEditTarget {
  layerId: string;
  previousContent: string;
  caret?: 'all' | 'end';
}

export interface EditorOverlaysProps {
  engine: SketchEngine | null;
  view: EditorOverlaysView;
  zoom: number;
  tool: Tool;
  shapeType: ShapeType;
  pathMode: boolean;
  /** The main colour, "#rrggbb". */
  color: string;
  /** The current tool size: line width of new shapes and paths. */
  toolSize: number;
  /** The corner radius new shapes get; the corner handles set it. */
  cornerRadius: number;
  onCornerRadiusChange: (radius: number) => void;
  mirrorMode: MirrorMode | null;
  mirrorOrigin: Point;
  onMirrorOriginChange: (origin: Point) => void;
  editingText: TextEditTarget | null;
  onEditingTextChange: (next: TextEditTarget | null) => void;
  fonts: readonly OverlayFont[];
  fontsLoading: boolean;
  loadFonts: () => Promise<void>;
  onTextStyleChange?: (style: { bold: boolean; italic: boolean }) => void;
  /** Forces the narrow control sizes; by default they follow the window width (≤ 767 px). */
  narrow?: boolean;
}

export function EditorOverlays(props: EditorOverlaysProps) {
  const { engine, view, zoom } = props;
  const windowNarrow = useNarrowWindow();
  const narrow = props.narrow ?? windowNarrow;
  const ops = useMemo(() => (engine ? toolOperations(engine) : null), [engine]);
  const watching = props.pathMode || props.tool === 'select' || props.tool === 'shape';
  const drags = useToolDrags(engine, watching && !!engine);
  const editing = props.editingText;
  const editingLayer = editing ? view.layers.find((l) => l.id === editing.layerId) : undefined;
  const editingId = editing?.layerId ?? null;
  const editingShown = !!editingLayer?.text;
  const seenEditing = useRef<string | null>(null);
  const { onEditingTextChange } = props;
  // The edited layer went away after it was shown (undo, a remote delete): the editor closes.
  // A layer the view has not caught up with yet does not count.
  useEffect(() => {
    if (editingId === null) seenEditing.current = null;
    else if (editingShown) seenEditing.current = editingId;
    else if (seenEditing.current === editingId) onEditingTextChange(null);
  }, [editingId, editingShown, onEditingTextChange]);
  if (!engine || !ops || engine.destroyed) return null;

  const size = { zoom, canvasWidth: engine.width, canvasHeight: engine.height };
  const textBounds = (id: string) => ops.textBounds(id) ?? null;
  const target = transformTarget({
    layers: view.layers,
    activeLayer: view.activeLayer,
    marquee: view.marquee,
    selectedShapeLayerId: view.selectedShapeLayerId,
    selectedTextLayerId: view.selectedTextLayerId,
    tool: props.tool,
    editingTextLayerId: editing?.layerId ?? null,
    textBounds,
  });
  const textOptions = {
    fonts: props.fonts,
    fontsLoading: props.fontsLoading,
    loadFonts: props.loadFonts,
    ...(props.onTextStyleChange ? { onTextStyleChange: props.onTextStyleChange } : {}),
  };
  const closeEditor = () => props.onEditingTextChange(null);

  return (
    <div
      data-editor-overlays=""
      className="pointer-events-none absolute top-0 left-0"
      style={{ width: engine.width * zoom, height: engine.height * zoom }}
    >
      {view.drawingSelection && !view.marquee && (
        <DrawingSelectionOutline {...size} selection={view.drawingSelection} />
      )}
      {drags.marqueeDrag && <MarqueeDragPreview {...size} drag={drags.marqueeDrag} />}
      {drags.shapeDrag && props.tool === 'shape' && (
        <ShapeCreationPreview
          {...size}
          drag={drags.shapeDrag}
          type={props.shapeType}
          color={props.color}
          lineWidth={props.toolSize}
          cornerRadius={props.cornerRadius}
        />
      )}
      {props.pathMode && drags.penPath && (
        <PenPathPreview
          {...size}
          path={drags.penPath}
          mirrorMode={props.mirrorMode}
          mirrorOrigin={props.mirrorOrigin}
        />
      )}
      {props.mirrorMode && (
        <MirrorHandle
          {...size}
          mode={props.mirrorMode}
          origin={props.mirrorOrigin}
          onChange={props.onMirrorOriginChange}
        />
      )}
      {target && (
        <SelectionControls
          key={target.kind === 'marquee' ? 'marquee' : target.layer.id}
          engine={engine}
          ops={ops}
          target={target}
          zoom={zoom}
          narrow={narrow}
          onCornerRadiusChange={props.onCornerRadiusChange}
          onEditText={(layerId, caret) => {
            const layer = view.layers.find((l) => l.id === layerId);
            props.onEditingTextChange({
              layerId,
              previousContent: layer?.text?.content ?? '',
              caret,
            });
          }}
          text={textOptions}
        />
      )}
      {editing && editingLayer?.text && (
        <TextEditorOverlay
          key={editing.layerId}
          engine={engine}
          ops={ops}
          layer={editingLayer}
          text={editingLayer.text}
          zoom={zoom}
          caret={editing.caret ?? 'all'}
          previousContent={editing.previousContent}
          onClose={closeEditor}
          controls={
            <TextControls
              engine={engine}
              ops={ops}
              layer={editingLayer}
              text={editingLayer.text}
              {...textOptions}
              onDeleted={closeEditor}
            />
          }
        />
      )}
    </div>
  );
}
