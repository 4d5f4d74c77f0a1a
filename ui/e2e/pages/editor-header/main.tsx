// The editor header and its save controller on a real engine. The sketch library's save is
// replaced by one the test finishes by hand; with ?host=1 a stand-in host answers the save dialog
// and records the commands it receives.
import '../../../assets/styles.css';
import '@flaticon/flaticon-uicons/css/regular/rounded.css';
import { useEffect, useState } from 'react';
import { createRoot } from 'react-dom/client';
import type { SaveSketchInput } from '../../../cloud/sketchLibrary';
import { createSketchEngine, loadCore, type SketchEngine } from '../../../engine';
import { EditorHeader, useGridSetting, useStabilizeSetting } from '../../../screens/editor/header';
import { useSaveController } from '../../../screens/editor/save';
import type { SketchLaunch } from '../../../screens/shell/launch';

interface PendingSave {
  input: SaveSketchInput;
  resolve(value: { id: string }): void;
  reject(error: unknown): void;
}

export interface HeaderTestWindow {
  headerTest: {
    engine: SketchEngine;
    saves: SaveSketchInput[];
    finishSave(index: number, id: string): void;
    failSave(index: number, message: string): void;
    hostCalls: { name: string; args: Record<string, unknown> }[];
    dialogAnswer: string | null;
    zoom: number;
    zoomPopoverOpen: boolean;
  };
}

const params = new URLSearchParams(location.search);
const pending: PendingSave[] = [];
const saves: SaveSketchInput[] = [];
const hostCalls: HeaderTestWindow['headerTest']['hostCalls'] = [];
const testWindow = window as unknown as Window & HeaderTestWindow;

if (params.get('host') === '1') {
  Object.assign(window, {
    __QUILLMOTH_HOST__: true,
    __QUILLMOTH_INTERNALS__: {
      invoke(name: string, args: Record<string, unknown> = {}) {
        hostCalls.push({ name, args });
        if (name === 'shell:dialog.save')
          return Promise.resolve(testWindow.headerTest.dialogAnswer);
        return Promise.resolve(null);
      },
      listen: () => () => undefined,
      dispatch: () => undefined,
    },
  });
}

const launch: SketchLaunch = {
  width: 640,
  height: 480,
  sketchId: params.get('new') === '1' ? null : 'sketch-1',
  title: params.get('title') ?? 'Harbour',
  canvasData: null,
  canvasKey: null,
  sizeBytes: 0,
  storage: params.get('local') === '1' ? 'computer' : 'account',
  isCollabGuest: params.get('guest') === '1',
};

function saveSketch(input: SaveSketchInput): Promise<{ id: string }> {
  saves.push(input);
  return new Promise((resolve, reject) => pending.push({ input, resolve, reject }));
}

/** Engine notices, attached once before the page renders. */
const notices = new EventTarget();

function useEngineView(engine: SketchEngine) {
  const [, setRevision] = useState(0);
  const [dirtyStamp, setDirtyStamp] = useState(0);
  useEffect(() => {
    const bump = () => setRevision((value) => value + 1);
    const dirty = () => setDirtyStamp(performance.now());
    notices.addEventListener('change', bump);
    notices.addEventListener('dirty', dirty);
    return () => {
      notices.removeEventListener('change', bump);
      notices.removeEventListener('dirty', dirty);
    };
  }, []);
  return { canUndo: engine.canUndo, canRedo: engine.canRedo, dirtyStamp };
}

function HeaderPage({ engine }: { engine: SketchEngine }) {
  const view = useEngineView(engine);
  const save = useSaveController({
    launch,
    engine,
    loaded: true,
    dirtyStamp: view.dirtyStamp,
    deps: { saveSketch },
  });
  const [stabilize, setStabilize] = useStabilizeSetting(engine);
  const grid = useGridSetting();
  const [zoom, setZoom] = useState(1);
  const [zoomLocked, setZoomLocked] = useState(false);
  useEffect(() => {
    testWindow.headerTest.zoom = zoom;
  }, [zoom]);
  return (
    <div className="h-full">
      <EditorHeader
        onBack={() => document.body.setAttribute('data-back', 'true')}
        save={save}
        storage={launch.storage}
        guest={launch.isCollabGuest === true}
        canUndo={view.canUndo}
        canRedo={view.canRedo}
        onUndo={() => engine.undo()}
        onRedo={() => engine.redo()}
        onClearAll={() => engine.clearAll()}
        width={launch.width}
        height={launch.height}
        stabilize={stabilize}
        onStabilizeChange={setStabilize}
        showGrid={grid.showGrid}
        onShowGridChange={grid.setShowGrid}
        gridSize={grid.gridSize}
        onGridSizeChange={grid.setGridSize}
        zoom={zoom}
        zoomLocked={zoomLocked}
        onZoomChange={(scale) => {
          if (!zoomLocked) setZoom(scale);
        }}
        onZoomLockedChange={setZoomLocked}
        onZoomPopoverChange={(open) => (testWindow.headerTest.zoomPopoverOpen = open)}
      />
    </div>
  );
}

async function start() {
  const core = await loadCore();
  const root = document.getElementById('root');
  if (!root) throw new Error('no root');
  const canvas = document.createElement('canvas');
  canvas.id = 'engine-canvas';
  document.body.append(canvas);
  const engine = createSketchEngine(core, { width: 640, height: 480, canvas });
  const change = () => notices.dispatchEvent(new Event('change'));
  engine.onHistoryChanged = change;
  engine.onLayersChanged = change;
  engine.onDirty = () => notices.dispatchEvent(new Event('dirty'));
  testWindow.headerTest = {
    engine,
    saves,
    finishSave: (index, id) => pending[index]?.resolve({ id }),
    failSave: (index, message) => pending[index]?.reject(new Error(message)),
    hostCalls,
    dialogAnswer: null,
    zoom: 1,
    zoomPopoverOpen: false,
  };
  createRoot(root).render(<HeaderPage engine={engine} />);
  document.body.dataset.ready = 'true';
}

void start();
