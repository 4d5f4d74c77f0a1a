import type { LineMetrics, TextLineDraw, TextLineImage, TextRasterizerPort } from './coreTypes';

/** Antialiasing can touch a pixel beyond the measured glyph box. */
const INK_MARGIN = 1;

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

  drawLine(line: TextLineDraw): TextLineImage | null {
    const context = this.context();
    if (!context) return null;
    context.font = line.font;
    const metrics = context.measureText(line.text);
    const inkWidth = metrics.actualBoundingBoxLeft + metrics.actualBoundingBoxRight;
    const inkHeight = metrics.actualBoundingBoxAscent + metrics.actualBoundingBoxDescent;
    if (!(inkWidth > 0 && inkHeight > 0)) {
      const empty = new Uint8ClampedArray(0);
      return {
        left: Math.floor(line.x),
        top: Math.floor(line.y),
        width: 0,
        height: 0,
        rgba: empty,
      };
    }
    const left = Math.floor(line.x - metrics.actualBoundingBoxLeft) - INK_MARGIN;
    const top = Math.floor(line.y - metrics.actualBoundingBoxAscent) - INK_MARGIN;
    const width = Math.ceil(line.x + metrics.actualBoundingBoxRight) + INK_MARGIN - left;
    const height = Math.ceil(line.y + metrics.actualBoundingBoxDescent) + INK_MARGIN - top;

    const surface = this.ensureSize(width, height);
    if (!surface) return null;
    // Resizing resets the context's state, so it is set after.
    const target = surface.context;
    target.clearRect(0, 0, width, height);
    target.font = line.font;
    target.fillStyle = line.color;
    target.textBaseline = 'alphabetic';
    target.textAlign = 'left';
    target.fillText(line.text, line.x - left, line.y - top);
    try {
      return { left, top, width, height, rgba: target.getImageData(0, 0, width, height).data };
    } catch {
      // The browser could not make the pixels (out of memory): the engine treats the line as
      // one it cannot draw, rather than an exception crossing into the core mid-operation.
      return null;
    }
  }

  private context(): TextDrawingContext | null {
    if (this.surface === undefined) this.surface = this.makeSurface();
    return this.surface?.context ?? null;
  }

  private ensureSize(width: number, height: number): TextDrawingSurface | null {
    if (!this.surface) return null;
    if (this.surface.width < width) this.surface.width = width;
    if (this.surface.height < height) this.surface.height = height;
    return this.surface;
  }
}
