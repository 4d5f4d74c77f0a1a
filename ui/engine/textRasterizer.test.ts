import { describe, expect, it } from 'vitest';
import type { TextLineDraw } from './coreTypes';
import {
  PageTextRasterizer,
  type TextDrawingContext,
  type TextDrawingSurface,
} from './textRasterizer';

/** A drawing surface that records what was drawn and answers fixed metrics. */
function fakeSurface() {
  const log: string[] = [];
  let width = 1;
  let height = 1;
  const context: TextDrawingContext = {
    font: '',
    fillStyle: '',
    textBaseline: 'top',
    textAlign: 'center',
    measureText: (text) =>
      ({
        width: text.length * 10,
        actualBoundingBoxLeft: 1,
        actualBoundingBoxRight: text.length * 10 - 1,
        actualBoundingBoxAscent: 22,
        actualBoundingBoxDescent: 6,
        fontBoundingBoxAscent: 29,
        fontBoundingBoxDescent: 7,
      }) as TextMetrics,
    clearRect: (x, y, w, h) => log.push(`clear ${x},${y} ${w}x${h}`),
    fillText(text, x, y) {
      log.push(`fill "${text}" at ${x},${y} in ${this.font} ${String(this.fillStyle)}`);
      log.push(`baseline ${this.textBaseline}, align ${this.textAlign}`);
    },
    getImageData: (x, y, w, h) => ({ data: new Uint8ClampedArray(w * h * 4) }) as ImageData,
  };
  const surface: TextDrawingSurface = {
    get width() {
      return width;
    },
    set width(value) {
      log.push(`width ${value}`);
      width = value;
    },
    get height() {
      return height;
    },
    set height(value) {
      log.push(`height ${value}`);
      height = value;
    },
    context,
  };
  return { surface, log };
}

const line: TextLineDraw = {
  font: 'italic bold 32px sans-serif',
  color: 'rgb(10,20,30)',
  text: 'Hi',
  x: 105.5,
  y: 240,
  left: 100,
  top: 200,
  width: 40,
  height: 50,
};

describe('the page text rasterizer', () => {
  it('measures a line in the given font', () => {
    const { surface } = fakeSurface();
    const rasterizer = new PageTextRasterizer(() => surface);
    expect(rasterizer.measureLine('32px sans-serif', 'abc')).toEqual({
      width: 30,
      actualBoundingBoxLeft: 1,
      actualBoundingBoxRight: 29,
      actualBoundingBoxAscent: 22,
      actualBoundingBoxDescent: 6,
      fontBoundingBoxAscent: 29,
    });
    expect(surface.context.font).toBe('32px sans-serif');
  });

  it('draws the line at its baseline relative to the requested rectangle', () => {
    const { surface, log } = fakeSurface();
    const rasterizer = new PageTextRasterizer(() => surface);
    const pixels = rasterizer.drawLine(line);
    expect(pixels?.length).toBe(40 * 50 * 4);
    expect(log).toEqual([
      'width 40',
      'height 50',
      'clear 0,0 40x50',
      'fill "Hi" at 5.5,40 in italic bold 32px sans-serif rgb(10,20,30)',
      'baseline alphabetic, align left',
    ]);
  });

  it('reuses its surface and grows it only when a rectangle does not fit', () => {
    const { surface, log } = fakeSurface();
    const rasterizer = new PageTextRasterizer(() => surface);
    rasterizer.drawLine(line);
    rasterizer.drawLine({ ...line, width: 20, height: 60 });
    expect(log.filter((entry) => /^(width|height)/.test(entry))).toEqual([
      'width 40',
      'height 50',
      'height 60',
    ]);
    expect(rasterizer.drawLine({ ...line, width: 0 })).toEqual(new Uint8ClampedArray(0));
  });

  it('reports no context when none can be made', () => {
    let attempts = 0;
    const rasterizer = new PageTextRasterizer(() => {
      attempts += 1;
      return null;
    });
    expect(rasterizer.measureLine('32px sans-serif', 'a')).toBeNull();
    expect(rasterizer.drawLine(line)).toBeNull();
    expect(attempts).toBe(1);
  });
});
