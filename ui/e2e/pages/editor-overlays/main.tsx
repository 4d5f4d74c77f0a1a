// The editor's on-canvas controls over a real engine on a WebGL2 canvas shown at zoom 2. The
// test drives the engine directly, and the canvas and the controls with real pointer events; the
// props the screen would pass are set through `overlayTest.set`.
import '../../../assets/styles.css';
import '@flaticon/flaticon-uicons/css/regular/rounded.css';
import { useMemo, useSyncExternalStore } from 'react';
import { createRoot } from 'react-dom/client';
import {
  attachPointerInput,
  createSketchEngine,
  loadCore,
  type SketchEngine,
} from '../../../engine';
import { readEngineView } from '../../../screens/editor/engine/engineView';
import { EditorOverlays, type EditorOverlaysProps } from '../../../screens/editor/overlays';
import { CANVAS_LEFT, CANVAS_TOP, HEIGHT, WIDTH, ZOOM } from './layout';

export type HarnessSettings = Pick<
  EditorOverlaysProps,
  'tool' | 'editingText' | 'mirrorMode' | 'mirrorOrigin' | 'pathMode' | 'cornerRadius'
>;

export interface OverlayTestWindow {
  overlayTest: {
    engine: SketchEngine;
    set(settings: Partial<HarnessSettings>): void;
    settings(): HarnessSettings;
    /** Every box, corner radius and editing change the overlays reported. */
    events: string[];
  };
}

const testWindow = window as unknown as Window & OverlayTestWindow;
const events: string[] = [];

/** A tiny store: the settings the test sets and the engine's notices, both as subscriptions. */
function store<T>(initial: T) {
  let value = initial;
  const listeners = new Set<() => void>();
  return {
    get: () => value,
    set(next: T) {
      value = next;
      listeners.forEach((listener) => listener());
    },
    subscribe(listener: () => void) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}

const settingsStore = store<HarnessSettings>({
  tool: 'select',
  editingText: null,
  mirrorMode: null,
  mirrorOrigin: { x: WIDTH / 2, y: HEIGHT / 2 },
  pathMode: false,
  cornerRadius: 0,
});
const noticeStore = store(0);
const update = (next: Partial<HarnessSettings>) =>
  settingsStore.set({ ...settingsStore.get(), ...next });

function Harness({
  engine,
  engineCanvas,
}: {
  engine: SketchEngine;
  engineCanvas: HTMLCanvasElement;
}) {
  const settings = useSyncExternalStore(settingsStore.subscribe, settingsStore.get);
  const stamp = useSyncExternalStore(noticeStore.subscribe, noticeStore.get);
  const view = useMemo(() => readEngineView(engine, stamp), [engine, stamp]);
  return (
    <div
      ref={(holder) => {
        if (holder && engineCanvas.parentElement !== holder) holder.prepend(engineCanvas);
      }}
      data-canvas-holder=""
      className="absolute"
      style={{ left: CANVAS_LEFT, top: CANVAS_TOP, width: WIDTH * ZOOM, height: HEIGHT * ZOOM }}
    >
      <EditorOverlays
        engine={engine}
        view={view}
        zoom={ZOOM}
        shapeType="rect"
        color="#1e40af"
        toolSize={4}
        onCornerRadiusChange={(radius) => {
          events.push(`radius:${radius}`);
          update({ cornerRadius: radius });
        }}
        onMirrorOriginChange={(origin) => {
          events.push(`mirror:${origin.x},${origin.y}`);
          update({ mirrorOrigin: origin });
        }}
        onEditingTextChange={(next) => {
          events.push(`editing:${next ? next.layerId : 'none'}`);
          update({ editingText: next });
        }}
        fonts={[]}
        fontsLoading={false}
        loadFonts={() => Promise.resolve()}
        {...settings}
      />
    </div>
  );
}

async function start() {
  const core = await loadCore();
  const root = document.getElementById('root');
  if (!root) throw new Error('no root');
  const host = document.createElement('canvas');
  host.style.cssText = `position:absolute;left:0;top:0;width:${WIDTH}px;height:${HEIGHT}px;transform:scale(${ZOOM});transform-origin:0 0`;
  document.body.appendChild(host);
  const engine = createSketchEngine(core, {
    canvas: host,
    width: WIDTH,
    height: HEIGHT,
    randomSeed: 7,
  });
  const notice = () => noticeStore.set(noticeStore.get() + 1);
  engine.onLayersChanged = notice;
  engine.onHistoryChanged = notice;
  engine.onSelectionChanged = notice;
  attachPointerInput(host, engine, () => ZOOM);
  testWindow.overlayTest = { engine, events, set: update, settings: settingsStore.get };
  createRoot(root).render(<Harness engine={engine} engineCanvas={host} />);
  document.body.dataset.ready = 'true';
}

void start();
