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

export class TestCanvasDrawing {
  private picture: CreatorCanvas | null = null;
  private readonly pacer: FramePacer<null>;
  private drawing = false;
  private pressure: number | null = null;
  private usesPressure = false;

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
    if (old && old.width > 0) this.picture.setPixels(rescaled(old, width, height));
    this.view.width = width;
    this.view.height = height;
    put(this.view, this.picture.pixels());
  }

  clear(): void {
    this.end();
    this.picture?.clear();
    if (this.picture) put(this.view, this.picture.pixels());
  }

  begin(inputs: StrokeInputs, sample: PointerSample, ratio: number): void {
    if (!this.picture) return;
    const pen = sample.pointerType === 'pen';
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
      pen ? 'pressure' : 'non-pressure',
    );
    this.picture.beginStroke(
      JSON.stringify(settings),
      randomSeed(),
      overlay ? inputs.opacity / 100 : 1,
      d.tipShape === 'image' ? inputs.stamp : null,
      inputs.grain,
    );
    this.usesPressure = d.pressureSensitivity || d.pressureOpacitySensitivity;
    this.pressure = null;
    this.drawing = true;
    this.add([sample], ratio);
  }

  add(samples: readonly PointerSample[], ratio: number): void {
    if (!this.picture || !this.drawing) return;
    const box = this.view.getBoundingClientRect();
    for (const s of samples) {
      const pressure = testPressure(s.pointerType, s.pressure, this.pressure, this.usesPressure);
      this.pressure = pressure;
      this.picture.addPoint(
        (s.clientX - box.left) * ratio,
        (s.clientY - box.top) * ratio,
        pressure,
        s.timeStamp,
        tiltMagnitude(s.tiltX, s.tiltY),
      );
    }
    this.pacer.request(null);
  }

  /** The stroke drawn a last time in full; the stroke ends. */
  end(): void {
    this.pacer.stop();
    if (!this.picture || !this.drawing) return;
    this.drawing = false;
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
