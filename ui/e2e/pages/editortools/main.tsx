// The tool column and the layer panel around a real engine, for the browser tests. The page
// exposes the engine so tests can read what the controls set on it.
import { useEffect, useState } from 'react';
import { createRoot } from 'react-dom/client';
import '@flaticon/flaticon-uicons/css/regular/rounded.css';
import '../../../assets/styles.css';
import { createSketchEngine, sharedCore, type SketchEngine } from '../../../engine';
import { LayerPanel, type LayerViewSnapshot } from '../../../screens/editor/layers';
import {
  ToolColumn,
  useToolState,
  type ToolBrush,
  type ToolViewSnapshot,
} from '../../../screens/editor/tools';

const HARNESS_WIDTH = 200;
const HARNESS_HEIGHT = 150;

type HarnessView = ToolViewSnapshot & LayerViewSnapshot;

declare global {
  interface Window {
    harnessEngine?: SketchEngine;
    /** What the shape's corner handles call in the editor. */
    harnessSetCornerRadius?: (radius: number) => void;
  }
}

const EMPTY_VIEW: HarnessView = {
  layers: [],
  activeLayerId: '',
  activeLayer: null,
  marquee: null,
  selectedTextLayerId: null,
  selectedShapeLayerId: null,
};

const BRUSHES: readonly ToolBrush[] = [
  {
    id: 'brush-soft',
    name: 'Soft round',
    settings: { tipShape: 'round', spacing: 10 },
    previewDataUrl: null,
    imageTextureDataUrl: null,
  },
];

function readView(engine: SketchEngine): HarnessView {
  return {
    layers: engine.layers,
    activeLayerId: engine.activeLayerId,
    activeLayer: engine.activeLayer,
    marquee: engine.marquee,
    selectedTextLayerId: engine.selectedTextLayerId,
    selectedShapeLayerId: engine.selectedShapeLayerId,
  };
}

function Harness() {
  const [canvas, setCanvas] = useState<HTMLCanvasElement | null>(null);
  const [engine, setEngine] = useState<SketchEngine | null>(null);
  const [view, setView] = useState<HarnessView>(EMPTY_VIEW);
  const [windowHeight, setWindowHeight] = useState(window.innerHeight);
  useEffect(() => {
    const onResize = () => setWindowHeight(window.innerHeight);
    window.addEventListener('resize', onResize);
    return () => window.removeEventListener('resize', onResize);
  }, []);
  const tools = useToolState(engine, view, {
    brushes: BRUSHES,
    canvasWidth: HARNESS_WIDTH,
    canvasHeight: HARNESS_HEIGHT,
  });
  window.harnessSetCornerRadius = tools.setCornerRadius;

  useEffect(() => {
    if (!canvas) return undefined;
    let made: SketchEngine | null = null;
    void sharedCore().then((core) => {
      made = createSketchEngine(core, {
        canvas,
        width: HARNESS_WIDTH,
        height: HARNESS_HEIGHT,
        randomSeed: 7,
      });
      const engineMade = made;
      const refresh = () => setView(readView(engineMade));
      engineMade.onLayersChanged = refresh;
      engineMade.onSelectionChanged = refresh;
      engineMade.onHistoryChanged = refresh;
      window.harnessEngine = engineMade;
      setEngine(engineMade);
      refresh();
      document.body.dataset.ready = 'true';
    });
    return () => made?.destroy();
  }, [canvas]);

  return (
    <div className="flex h-screen items-start gap-4 bg-neutral-100 p-4">
      <ToolColumn
        tools={tools}
        brushes={BRUSHES}
        zoom={2}
        windowHeight={windowHeight}
        onOpenBrushHub={() => {
          document.body.dataset.brushHub = 'opened';
        }}
      />
      <canvas ref={setCanvas} style={{ width: HARNESS_WIDTH, height: HARNESS_HEIGHT }} />
      <LayerPanel engine={engine} view={view} />
    </div>
  );
}

if (new URLSearchParams(location.search).get('theme') === 'dark') {
  document.documentElement.classList.add('dark');
}
const root = document.getElementById('root');
if (root) createRoot(root).render(<Harness />);
