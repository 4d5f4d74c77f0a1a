// A page with the editor screen on a blank 4K sketch (the benchmark adds its layers through the
// layer panel) and, after it, the same stroke on an engine alone with as many layers; the benchmark drives both through `window.quillmothEditorBench`.
import '../../assets/styles.css';
import { createRoot } from 'react-dom/client';
import { createSketchEngine, sharedCore } from '../../engine';
import { EditorScreen } from '../../screens/editor';
import { installManualFrames } from './manualFrames';
import { HARDNESS, HEIGHT, LAYERS, SIZE, WIDTH, type EditorBenchWindow } from './benchSetup';
import { editorTarget, engineTarget, measureStroke, type StrokeCosts } from './measure';

const frames = installManualFrames();
// The sketch is never saved while measuring.
localStorage.setItem('global:autosave', '0');
const core = await sharedCore();

const container = document.getElementById('root');
if (!container) throw new Error('no #root');
const root = createRoot(container);
root.render(
  <EditorScreen
    launch={{
      width: WIDTH,
      height: HEIGHT,
      sketchId: null,
      title: 'Benchmark',
      canvasData: null,
      canvasKey: null,
      sizeBytes: 0,
      storage: 'computer',
    }}
    onBack={() => undefined}
    onOpenBrushHub={() => undefined}
  />,
);

function editorCanvas(): HTMLCanvasElement {
  const canvas = document.querySelector<HTMLCanvasElement>('[data-testid="sketch-canvas"]');
  if (!canvas) throw new Error('the editor has no canvas');
  return canvas;
}

async function measureEngineAlone(): Promise<StrokeCosts> {
  const zoom = editorCanvas().getBoundingClientRect().width / WIDTH;
  root.unmount();
  const canvas = document.createElement('canvas');
  canvas.style.cssText = `position:fixed;left:0;top:0;width:${WIDTH}px;height:${HEIGHT}px;transform:scale(${zoom});transform-origin:0 0`;
  document.body.appendChild(canvas);
  const engine = createSketchEngine(core, { canvas, width: WIDTH, height: HEIGHT });
  for (let i = 0; i < LAYERS - 1; i++) engine.addLayer();
  engine.tool = 'pen';
  engine.colorRgb = [0, 0, 0];
  engine.brushSize = SIZE;
  engine.opacity = 1;
  engine.hardness = HARDNESS;
  try {
    return await measureStroke(engineTarget(canvas, engine), frames);
  } finally {
    engine.destroy();
  }
}

const bench: EditorBenchWindow['quillmothEditorBench'] = {
  measureEditor: () => measureStroke(editorTarget(editorCanvas()), frames),
  measureEngineAlone,
};
(window as unknown as EditorBenchWindow).quillmothEditorBench = bench;
document.body.dataset.ready = 'true';
