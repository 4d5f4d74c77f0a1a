import type { LineMetrics, TextLineDraw, TextRasterizerPort } from './coreTypes';

/** The part of a 2D canvas context that measuring and drawing text needs. */
export interface TextDrawingContext {
  font: string;
  fillStyle: string | CanvasGradient | CanvasPattern;
  textBaseline: CanvasTextBaseline;
  textAlign: CanvasTextAlign;
  measureText(text: string): TextMetrics;
  clearRect(x: number, y: number, width: number, height: number): void;
  fillText(text: string, x: number, y: number): void;
  getImageData(x: number, y: number, width: number, height: number): ImageData;
}

/** A drawing surface of adjustable size with its context (an OffscreenCanvas in the page). */
export interface TextDrawingSurface {
  width: number;
  height: number;
  readonly context: TextDrawingContext;
}

export type MakeTextDrawingSurface = () => TextDrawingSurface | null;

export function offscreenTextSurface(): TextDrawingSurface | null {
  if (typeof OffscreenCanvas === 'undefined') return null;
  const canvas = new OffscreenCanvas(1, 1);
  const context = canvas.getContext('2d', { willReadFrequently: true });
  if (!context) return null;
  return {
    get width() {
      return canvas.width;
    },
    set width(value: number) {
      canvas.width = value;
    },
    get height() {
      return canvas.height;
    },
    set height(value: number) {
      canvas.height = value;
    },
    context,
  };
}

/**
 * Measures and draws lines of text with the browser's fonts, for the engine's text layers. One
 * reused offscreen surface serves every call; it only grows, so drawing many lines allocates no
 * new canvases.
 */
export class PageTextRasterizer implements TextRasterizerPort {
  private surface: TextDrawingSurface | null | undefined;

  constructor(private readonly makeSurface: MakeTextDrawingSurface = offscreenTextSurface) {}

  measureLine(font: string, text: string): LineMetrics | null {
    const context = this.context();
    if (!context) return null;
    context.font = font;
    const metrics = context.measureText(text);
    return {
      width: metrics.width,
      actualBoundingBoxLeft: metrics.actualBoundingBoxLeft,
      actualBoundingBoxRight: metrics.actualBoundingBoxRight,
      actualBoundingBoxAscent: metrics.actualBoundingBoxAscent,
      actualBoundingBoxDescent: metrics.actualBoundingBoxDescent,
      fontBoundingBoxAscent: metrics.fontBoundingBoxAscent,
    };
  }

  drawLine(line: TextLineDraw): Uint8ClampedArray | null {
    const width = Math.max(0, Math.floor(line.width));
    const height = Math.max(0, Math.floor(line.height));
    if (width === 0 || height === 0) return new Uint8ClampedArray(0);
    const surface = this.ensureSurface(width, height);
    if (!surface) return null;
    const { context } = surface;
    context.clearRect(0, 0, width, height);
    context.font = line.font;
    context.fillStyle = line.color;
    context.textBaseline = 'alphabetic';
    context.textAlign = 'left';
    context.fillText(line.text, line.x - line.left, line.y - line.top);
    return context.getImageData(0, 0, width, height).data;
  }

  private context(): TextDrawingContext | null {
    if (this.surface === undefined) this.surface = this.makeSurface();
    return this.surface?.context ?? null;
  }

  private ensureSurface(width: number, height: number): TextDrawingSurface | null {
    if (!this.context() || !this.surface) return null;
    // Resizing clears the surface and resets the context's state, which drawLine sets anew.
    if (this.surface.width < width) this.surface.width = width;
    if (this.surface.height < height) this.surface.height = height;
    return this.surface;
  }
}
