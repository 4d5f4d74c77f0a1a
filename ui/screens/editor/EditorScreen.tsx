import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { TitleBar } from '../chrome/TitleBar';
import type { SketchLaunch } from '../shell/launch';
import {
  applyTextStyle,
  attachTextEditRequests,
  editorOperations,
  loadFonts,
  useBrushList,
  useEditorEngine,
  useFontList,
  useSketchOpening,
} from './engine';
import { EditorHeader, useGridSetting, useStabilizeSetting } from './header';
import { LayerPanel } from './layers';
import { LiveControls } from './live/LiveControls';
import { RemoteCursors } from './live/RemoteCursors';
import { useLiveSession } from './live/useLiveSession';
import { EditorOverlays, type TextEditTarget } from './overlays';
import { useSaveController } from './save';
import { useShareEntry } from './share';
import { runShortcut, useShortcuts, type ShortcutState } from './shortcuts';
import { ToolColumn, useToolState } from './tools';
import {
  CanvasView,
  canvasCursor,
  useCanvasPointer,
  useCanvasView,
  useDisplayView,
  useFrameTrace,
} from './view';
import { useClicksOutside } from './view/useClicksOutside';
import { useWindowHeight } from './view/useWindowHeight';

export interface EditorScreenProps {
  launch: SketchLaunch;
  onBack: () => void;
  onOpenBrushHub: () => void;
}

/**
 * The drawing screen for one launch: the engine on the canvas, the canvas view with its zoom and
 * pan, the keyboard table, and the chrome around them. The shell rebuilds it for another launch.
 */
export function EditorScreen({ launch, onBack, onOpenBrushHub }: EditorScreenProps) {
  const { width, height } = launch;
  const guest = launch.isCollabGuest === true;
  const [canvas, setCanvas] = useState<HTMLCanvasElement | null>(null);
  const frameTrace = useFrameTrace();
  const { engine, view, error } = useEditorEngine(canvas, width, height, frameTrace);
  const operations = useMemo(() => (engine ? editorOperations(engine) : null), [engine]);
  const loaded = useSketchOpening(engine, launch);
  const brushes = useBrushList(guest, launch.hostBrushes);
  const fontList = useFontList(engine, guest, launch.hostFonts);
  const canvasView = useCanvasView(width, height);
  useDisplayView(engine, canvas, canvasView.area, canvasView.zoom);
  const tools = useToolState(engine, view, {
    brushes,
    canvasWidth: width,
    canvasHeight: height,
  });
  const save = useSaveController({ launch, engine, loaded, dirtyStamp: view.dirtyStamp });
  const live = useLiveSession({
    launch,
    engine,
    loaded,
    onSessionOver: onBack,
    ensureSketchId: save.ensureSketchId,
  });
  const [stabilize, setStabilize] = useStabilizeSetting(engine);
  const grid = useGridSetting();
  const share = useShareEntry({
    title: save.title,
    storage: launch.storage,
    engine,
    ensureSketchId: save.ensureSketchId,
  });
  const windowHeight = useWindowHeight();
  const [zoomPopoverOpen, setZoomPopoverOpen] = useState(false);
  const [textEdit, setTextEdit] = useState<TextEditTarget | null>(null);
  const panArmed = useRef(false);
  const lastPointer = useRef<{ x: number; y: number } | null>(null);

  useCanvasPointer({
    canvas,
    area: canvasView.area,
    target: loaded ? engine : null,
    zoomNow: canvasView.zoomNow,
    panArmed: () => panArmed.current,
    textEditorOpen: () => textEdit !== null,
    onPointerPosition: (x, y) => {
      lastPointer.current = { x, y };
      live?.trackCursor(x, y);
    },
    onDoubleClick: () => {
      if (tools.pathMode && engine && !engine.destroyed) engine.penPathDoubleClick();
    },
    trace: frameTrace,
  });

  useEffect(() => (engine ? attachTextEditRequests(engine, setTextEdit) : undefined), [engine]);

  const shortcutState = useCallback(
    (): ShortcutState => ({
      pathMode: tools.pathMode,
      editingText: textEdit !== null,
      hasMarquee: view.marquee !== null,
      selectedText: view.selectedTextLayerId !== null,
      selectedShape: view.selectedShapeLayerId !== null,
    }),
    [tools.pathMode, textEdit, view],
  );

  useShortcuts({
    state: shortcutState,
    setPanArmed: (armed) => {
      panArmed.current = armed;
    },
    run: (action) => {
      if (!engine || !operations || engine.destroyed) return;
      runShortcut(action, {
        engine,
        operations,
        selectedTextLayerId: view.selectedTextLayerId,
        selectedShapeLayerId: view.selectedShapeLayerId,
        textEdit,
        chooseTool: (tool) => void tools.chooseTool(tool),
        swapColours: tools.swapColours,
        pastePoint: () => lastPointer.current ?? { x: width / 2, y: height / 2 },
        finishPath: () => engine.finishPenPath(),
        placeAnchorAndFinishPath: () => engine.finishPenPath(),
        closeTextEditor: () => setTextEdit(null),
      });
    },
  });

  useClicksOutside(() => {
    if (!operations) return;
    operations.commitMarquee();
    operations.commitShapeSelection();
    if (textEdit === null) operations.commitTextSelection();
  });

  const cursor = canvasCursor({
    tool: tools.tool,
    brushSize: tools.size,
    zoom: canvasView.zoom,
    liquifyOn: tools.liquifyOn,
    liquifySize: tools.liquify.size,
    pathMode: tools.pathMode,
    selectionMode: tools.selectionMode,
  });

  return (
    <div
      className="flex h-full flex-col bg-white text-neutral-900"
      data-testid="editor-screen"
      data-zoom={canvasView.zoom}
      data-ready={engine !== null && loaded ? 'true' : 'false'}
    >
      <TitleBar />
      <EditorHeader
        onBack={onBack}
        save={save}
        storage={launch.storage}
        liveControls={live && <LiveControls controller={live} guest={guest} title={save.title} />}
        guest={guest}
        canUndo={view.canUndo}
        canRedo={view.canRedo}
        onUndo={() => engine?.undo()}
        onRedo={() => engine?.redo()}
        onClearAll={() => engine?.clearAll()}
        width={width}
        height={height}
        stabilize={stabilize}
        onStabilizeChange={setStabilize}
        showGrid={grid.showGrid}
        onShowGridChange={grid.setShowGrid}
        gridSize={grid.gridSize}
        onGridSizeChange={grid.setGridSize}
        zoom={canvasView.zoom}
        zoomLocked={canvasView.zoomLocked}
        onZoomChange={canvasView.setZoom}
        onZoomLockedChange={canvasView.setZoomLocked}
        onZoomPopoverChange={setZoomPopoverOpen}
        onShare={share.onShare}
      />
      <div className="flex min-h-0 flex-1">
        <div data-editor-chrome="" className="flex shrink-0">
          <ToolColumn
            tools={tools}
            brushes={brushes}
            zoom={canvasView.zoom}
            windowHeight={windowHeight}
            onOpenBrushHub={onOpenBrushHub}
          />
        </div>
        <div className="flex min-h-0 min-w-0 flex-1 p-5">
          {error ? (
            <p role="alert" className="m-auto text-sm text-red-600">
              {error}
            </p>
          ) : (
            <CanvasView
              width={width}
              height={height}
              zoom={canvasView.zoom}
              areaSize={canvasView.areaSize}
              bindArea={canvasView.bindArea}
              bindCanvas={setCanvas}
              canvas={canvas}
              cursor={cursor}
              showGrid={grid.showGrid}
              gridSize={grid.gridSize}
              scrollFrozen={zoomPopoverOpen}
              loaded={loaded && engine !== null}
              overlays={
                <>
                  <EditorOverlays
                    engine={engine}
                    view={view}
                    zoom={canvasView.zoom}
                    tool={tools.tool}
                    shapeType={tools.shapeType}
                    pathMode={tools.pathMode}
                    color={tools.mainColour}
                    toolSize={tools.size}
                    cornerRadius={tools.cornerRadius}
                    onCornerRadiusChange={tools.setCornerRadius}
                    mirrorMode={tools.mirrorMode}
                    mirrorOrigin={tools.mirrorOrigin}
                    onMirrorOriginChange={tools.setMirrorOrigin}
                    editingText={textEdit}
                    onEditingTextChange={setTextEdit}
                    fonts={fontList.fonts}
                    fontsLoading={fontList.loading}
                    loadFonts={() => loadFonts(fontList.fonts)}
                    onTextStyleChange={(style) => {
                      if (engine) applyTextStyle(engine, style);
                    }}
                  />
                  {live && <RemoteCursors controller={live} zoom={canvasView.zoom} />}
                </>
              }
            />
          )}
        </div>
        <div data-editor-chrome="" className="flex shrink-0">
          <LayerPanel engine={engine} view={view} />
        </div>
      </div>
      {share.dialog}
    </div>
  );
}
