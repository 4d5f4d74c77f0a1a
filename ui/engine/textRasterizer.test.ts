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

  it('draws the line into the whole pixels its glyph box touches, plus a margin', () => {
    const { surface, log } = fakeSurface();
    const rasterizer = new PageTextRasterizer(() => surface);
    const image = rasterizer.drawLine(line);
    // Glyph box: x from 104.5 to 124.5, y from 218 to 246; whole pixels, one more on each side.
    expect({ ...image, rgba: image?.rgba.length }).toEqual({
      left: 103,
      top: 217,
      width: 23,
      height: 30,
      rgba: 23 * 30 * 4,
    });
    expect(log).toEqual([
      'width 23',
      'height 30',
      'clear 0,0 23x30',
      'fill "Hi" at 2.5,23 in italic bold 32px sans-serif rgb(10,20,30)',
      'baseline alphabetic, align left',
    ]);
  });

  it('reuses its surface and grows it only when a line does not fit', () => {
    const { surface, log } = fakeSurface();
    const rasterizer = new PageTextRasterizer(() => surface);
    rasterizer.drawLine(line);
    rasterizer.drawLine({ ...line, text: 'H' });
    rasterizer.drawLine({ ...line, text: 'Hello' });
    expect(log.filter((entry) => /^(width|height)/.test(entry))).toEqual([
      'width 23',
      'height 30',
      'width 53',
    ]);
  });

  it('gives an empty image for a line without ink', () => {
    const { surface, log } = fakeSurface();
    const rasterizer = new PageTextRasterizer(() => surface);
    expect(rasterizer.drawLine({ ...line, text: '' })).toEqual({
      left: 105,
      top: 240,
      width: 0,
      height: 0,
      rgba: new Uint8ClampedArray(0),
    });
    expect(log).toEqual([]);
  });

  it('reports a line it cannot read back as not drawable instead of throwing', () => {
    const { surface } = fakeSurface();
    surface.context.getImageData = () => {
      throw new RangeError('Out of memory at ImageData creation');
    };
    const rasterizer = new PageTextRasterizer(() => surface);
    expect(rasterizer.drawLine(line)).toBeNull();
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
