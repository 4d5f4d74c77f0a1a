import { useCallback, useMemo, useRef, useState } from 'react';
import { TitleBar } from '../chrome/TitleBar';
import type { SketchLaunch } from '../shell/launch';
import { readGridSize, readShowGrid } from '../shell/preferences';
import {
  editorOperations,
  useBrushList,
  useEditorEngine,
  useFontList,
  useSketchOpening,
} from './engine';
import { useInterimTools } from './engine/useInterimTools';
import { runShortcut, useShortcuts, type ShortcutState, type TextEdit } from './shortcuts';
import { CanvasView, canvasCursor, useCanvasPointer, useCanvasView } from './view';
import { useClicksOutside } from './view/useClicksOutside';

export interface EditorScreenProps {
  launch: SketchLaunch;
  onBack: () => void;
  onOpenBrushHub?: () => void;
}

/**
 * The drawing screen for one launch: the engine on the canvas, the canvas view with its zoom and
 * pan, the keyboard table, and the chrome around them. The shell rebuilds it for another launch.
 */
export function EditorScreen({ launch, onBack }: EditorScreenProps) {
  const { width, height } = launch;
  const guest = launch.isCollabGuest === true;
  const [canvas, setCanvas] = useState<HTMLCanvasElement | null>(null);
  const { engine, view, error } = useEditorEngine(canvas, width, height);
  const operations = useMemo(() => (engine ? editorOperations(engine) : null), [engine]);
  const loaded = useSketchOpening(engine, launch);
  useBrushList(guest, launch.hostBrushes);
  useFontList(engine, guest, launch.hostFonts);
  const canvasView = useCanvasView(width, height);
  const tools = useInterimTools(engine);
  const [showGrid] = useState(() => readShowGrid());
  const [gridSize] = useState(() => readGridSize());
  const [textEdit, setTextEdit] = useState<TextEdit | null>(null);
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
    },
  });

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
        finishPath: () => operations.finishPath(false),
        placeAnchorAndFinishPath: () => {
          operations.commitPendingAnchor();
          operations.finishPath(false);
        },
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
    liquifySize: tools.liquifySize,
    pathMode: tools.pathMode,
    selectionMode: tools.selectionMode,
  });

  return (
    <div
      className="flex h-full flex-col bg-white text-neutral-900 dark:bg-neutral-950 dark:text-neutral-100"
      data-testid="editor-screen"
      data-zoom={canvasView.zoom}
    >
      <TitleBar />
      <header
        data-editor-chrome=""
        className="flex h-14 shrink-0 items-center gap-3 border-b border-neutral-200 px-4 dark:border-neutral-800"
      >
        <button
          type="button"
          onClick={onBack}
          className="rounded-lg border border-neutral-300 px-3 py-1 text-sm hover:bg-neutral-100 dark:border-neutral-700 dark:hover:bg-neutral-800"
        >
          Back to library
        </button>
        <span className="text-sm font-medium">{launch.title || 'Untitled sketch'}</span>
        <span className="mx-auto text-xs text-neutral-500 dark:text-neutral-400">
          {width} × {height}
        </span>
      </header>
      <div className="flex min-h-0 flex-1">
        <aside data-editor-chrome="" className="w-12 shrink-0" aria-label="Tools" />
        <div className="flex min-h-0 min-w-0 flex-1 p-5">
          {error ? (
            <p role="alert" className="m-auto text-sm text-red-600 dark:text-red-400">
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
              showGrid={showGrid}
              gridSize={gridSize}
              scrollFrozen={false}
              loaded={loaded && engine !== null}
            />
          )}
        </div>
        <aside data-editor-chrome="" className="w-44 shrink-0" aria-label="Layers" />
      </div>
    </div>
  );
}
