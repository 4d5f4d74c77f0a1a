// The test canvas's drawing: strokes drawn by the core's creator canvas, shown on a 2D canvas one
// changed rectangle per display frame.
import { resolveStrokeSettings } from '../../engine/brush';
import type { BrushCoreModule, BrushDefinition, BrushImage } from '../../engine/brushTypes';
import type { CanvasPatch, CreatorCanvas, CreatorCoreModule } from '../../engine/creatorCore';
import { hexToRgb } from '../editor/tools/colour';
import { testPressure, tiltMagnitude } from './creatorRules';
import { FramePacer } from './framePacer';
import { putPixels } from './putPixels';

export interface StrokeInputs {
  definition: BrushDefinition;
  size: number;
  hardness: number;
  opacity: number;
  color: string;
  stamp: BrushImage | null;
  grain: BrushImage | null;
}

export interface PointerSample {
  clientX: number;
  clientY: number;
  pressure: number;
  tiltX: number;
  tiltY: number;
  timeStamp: number;
  pointerType: string;
}

function put(view: HTMLCanvasElement, patch: CanvasPatch): void {
  putPixels(view, patch, patch.left, patch.top);
}

function randomSeed(): number {
  return crypto.getRandomValues(new Uint32Array(1))[0] ?? 1;
}

/** The picture's pixels scaled to a new size by the browser. */
function rescaled(patch: CanvasPatch, width: number, height: number): BrushImage {
  const from = document.createElement('canvas');
  from.width = patch.width;
  from.height = patch.height;
  put(from, patch);
  const to = document.createElement('canvas');
  to.width = width;
  to.height = height;
  const context = to.getContext('2d');
  if (!context) throw new Error('Could not create the test canvas.');
  context.drawImage(from, 0, 0, width, height);
  const data = context.getImageData(0, 0, width, height).data;
  return { width, height, pixels: new Uint8Array(data.buffer, data.byteOffset, data.byteLength) };
}

/** What a redraw of the finished strokes takes afresh: the brush, its colour and its grain. */
export type RedrawInputs = Pick<StrokeInputs, 'definition' | 'color' | 'grain'>;

interface StrokePoint {
  x: number;
  y: number;
  pressure: number;
  time: number;
  tilt: number;
}

// A finished stroke as drawn, kept so the canvas can be drawn again when the colour or the grain
// changes: its own tool values, pointer kind and seed, and its points in picture pixels.
interface KeptStroke {
  inputs: StrokeInputs;
  pen: boolean;
  seed: number;
  points: StrokePoint[];
}

export class TestCanvasDrawing {
  private picture: CreatorCanvas | null = null;
  private readonly pacer: FramePacer<null>;
  private drawing = false;
  private pressure: number | null = null;
  private usesPressure = false;
  private strokes: KeptStroke[] = [];
  private current: KeptStroke | null = null;

  constructor(
    private readonly core: BrushCoreModule & CreatorCoreModule,
    private readonly view: HTMLCanvasElement,
  ) {
    this.pacer = new FramePacer(() => this.frame());
  }

  get active(): boolean {
    return this.drawing;
  }

  /** Sizes the picture in device pixels, keeping the drawing rescaled. */
  resize(width: number, height: number): void {
    if (this.picture && this.picture.width() === width && this.picture.height() === height) return;
    this.end();
    const old = this.picture?.pixels() ?? null;
    this.picture?.delete();
    this.picture = new this.core.CreatorCanvas(width, height);
    if (old && old.width > 0) {
      this.picture.setPixels(rescaled(old, width, height));
      this.scaleStrokes(width / old.width, height / old.height);
    }
    this.view.width = width;
    this.view.height = height;
    put(this.view, this.picture.pixels());
  }

  clear(): void {
    this.end();
    this.strokes = [];
    this.picture?.clear();
    if (this.picture) put(this.view, this.picture.pixels());
  }

  begin(inputs: StrokeInputs, sample: PointerSample, ratio: number): void {
    if (!this.picture) return;
    this.current = { inputs, pen: sample.pointerType === 'pen', seed: randomSeed(), points: [] };
    this.startStroke(this.picture, this.current);
    this.drawing = true;
    this.add([sample], ratio);
  }

  /** Draws every finished stroke again with the brush's current colour, grain and definition. */
  redraw(inputs: RedrawInputs): void {
    if (!this.picture || this.drawing || this.strokes.length === 0) return;
    const picture = this.picture;
    picture.clear();
    this.strokes = this.strokes.map((kept) => ({ ...kept, inputs: { ...kept.inputs, ...inputs } }));
    for (const kept of this.strokes) {
      this.startStroke(picture, kept);
      for (const p of kept.points) picture.addPoint(p.x, p.y, p.pressure, p.time, p.tilt);
      picture.finishStroke();
    }
    put(this.view, picture.pixels());
  }

  private startStroke(picture: CreatorCanvas, kept: KeptStroke): void {
    const { inputs } = kept;
    const d = inputs.definition;
    const overlay = inputs.opacity < 100;
    const settings = resolveStrokeSettings(
      this.core,
      d,
      hexToRgb(inputs.color),
      overlay ? 100 : inputs.opacity,
      inputs.size,
      inputs.hardness,
      80,
      kept.pen ? 'pressure' : 'non-pressure',
    );
    picture.beginStroke(
      JSON.stringify(settings),
      kept.seed,
      overlay ? inputs.opacity / 100 : 1,
      d.tipShape === 'image' ? inputs.stamp : null,
      inputs.grain,
    );
    this.usesPressure = d.pressureSensitivity || d.pressureOpacitySensitivity;
    this.pressure = null;
  }

  private scaleStrokes(sx: number, sy: number): void {
    for (const kept of this.strokes) {
      kept.points = kept.points.map((p) => ({ ...p, x: p.x * sx, y: p.y * sy }));
    }
  }

  add(samples: readonly PointerSample[], ratio: number): void {
    if (!this.picture || !this.drawing) return;
    const box = this.view.getBoundingClientRect();
    for (const s of samples) {
      const pressure = testPressure(s.pointerType, s.pressure, this.pressure, this.usesPressure);
      this.pressure = pressure;
      const point = {
        x: (s.clientX - box.left) * ratio,
        y: (s.clientY - box.top) * ratio,
        pressure,
        time: s.timeStamp,
        tilt: tiltMagnitude(s.tiltX, s.tiltY),
      };
      this.current?.points.push(point);
      this.picture.addPoint(point.x, point.y, point.pressure, point.time, point.tilt);
    }
    this.pacer.request(null);
  }

  /** The stroke drawn a last time in full; the stroke ends. */
  end(): void {
    this.pacer.stop();
    if (!this.picture || !this.drawing) return;
    this.drawing = false;
    if (this.current && this.current.points.length > 0) this.strokes.push(this.current);
    this.current = null;
    put(this.view, this.picture.finishStroke());
  }

  dispose(): void {
    this.pacer.stop();
    this.picture?.delete();
    this.picture = null;
  }

  private frame(): void {
    if (this.picture && this.drawing) put(this.view, this.picture.drawFrame());
  }
}
