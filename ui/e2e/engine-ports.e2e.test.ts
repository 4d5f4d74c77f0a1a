import fs from 'node:fs';
import path from 'node:path';
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { openEngineTab, type EngineTestWindow } from './engine-fixtures';
import { repoRoot } from './harness';
import { openForSuite } from './support/suite';

// Pixels that survive a trip through a 2D canvas unchanged: opaque and half-transparent red.
const TWO_PIXELS = [10, 20, 30, 255, 255, 0, 0, 128];

/** Image files of two pixels, made by the browser's encoders, as data URLs. */
function encodeTwoPixels(page: Page, type: string): Promise<string> {
  return page.evaluate(
    async ({ pixels, mime }) => {
      const canvas = new OffscreenCanvas(2, 1);
      const context = canvas.getContext('2d');
      if (!context) throw new Error('no 2D context');
      const image = context.createImageData(2, 1);
      image.data.set(pixels);
      context.putImageData(image, 0, 0);
      const blob = await canvas.convertToBlob({ type: mime, quality: 1 });
      const bytes = new Uint8Array(await blob.arrayBuffer());
      return `data:${mime};base64,${btoa(Array.from(bytes, (b) => String.fromCharCode(b)).join(''))}`;
    },
    { pixels: TWO_PIXELS, mime: type },
  );
}

describe('the page ports of the engine in Chromium', () => {
  const tab = openForSuite(() => openEngineTab());

  describe('image decoding', () => {
    it.each(['image/png', 'image/webp'])('reads %s as straight RGBA', async (type) => {
      const dataUrl = await encodeTwoPixels(tab.page, type);
      const decoded = await tab.page.evaluate(async (url) => {
        const { decodeImageInBrowser } = (window as unknown as EngineTestWindow).quillmothEngine;
        const image = await decodeImageInBrowser(url);
        return { width: image.width, height: image.height, rgba: Array.from(image.rgba) };
      }, dataUrl);
      expect(decoded).toEqual({ width: 2, height: 1, rgba: TWO_PIXELS });
    });

    it('reads SVG, which the bitmap decoder does not', async () => {
      const svg =
        '<svg xmlns="http://www.w3.org/2000/svg" width="3" height="2"><rect width="3" height="2" fill="#0000ff"/></svg>';
      const decoded = await tab.page.evaluate(
        async (url) => {
          const { decodeImageInBrowser } = (window as unknown as EngineTestWindow).quillmothEngine;
          const image = await decodeImageInBrowser(url);
          return {
            width: image.width,
            height: image.height,
            first: Array.from(image.rgba.slice(0, 4)),
          };
        },
        `data:image/svg+xml,${encodeURIComponent(svg)}`,
      );
      expect(decoded).toEqual({ width: 3, height: 2, first: [0, 0, 255, 255] });
    });

    it('gives the engine a WebP reference image, and "Failed to load image" for a broken one', async () => {
      const dataUrl = await encodeTwoPixels(tab.page, 'image/webp');
      const outcome = await tab.page.evaluate(async (url) => {
        const testWindow = window as unknown as EngineTestWindow;
        const engine = testWindow.quillmothEngine.createSketchEngine(testWindow.quillmothCore, {
          canvas: null,
          width: 4,
          height: 2,
          randomSeed: 3,
        });
        try {
          await engine.addReference({ imageDataUrl: url, imageWidth: 2, imageHeight: 1 });
          const reference = engine.layers.find((layer) => layer.isReference);
          const pixels = Array.from(engine.layerPixels(reference?.id ?? '') ?? []);
          const broken = await engine
            .addReference({
              imageDataUrl: 'data:image/webp;base64,UklGRg==',
              imageWidth: 2,
              imageHeight: 1,
            })
            .then(
              () => 'accepted',
              (error: unknown) => (error instanceof Error ? error.message : String(error)),
            );
          return {
            kinds: engine.layers.map((l) => (l.isReference ? 'reference' : 'other')),
            pixels,
            broken,
          };
        } finally {
          engine.destroy();
        }
      }, dataUrl);
      expect(outcome.kinds).toEqual(['reference', 'other']);
      // The 2 × 1 image covers the 4 × 2 document: its opaque left pixel fills the left half.
      expect(outcome.pixels.slice(0, 4)).toEqual([10, 20, 30, 255]);
      expect(outcome.broken).toBe('Failed to load image');
    });
  });

  it('exports WebP with the browser encoder, and PNG and JPEG from the core', async () => {
    const exported = await tab.page.evaluate(async () => {
      const testWindow = window as unknown as EngineTestWindow;
      const engine = testWindow.quillmothEngine.createSketchEngine(testWindow.quillmothCore, {
        canvas: null,
        width: 21,
        height: 13,
      });
      try {
        const results: Record<string, { head: number[]; size: number[] } | null> = {};
        for (const type of ['webp', 'png', 'jpeg']) {
          const bytes = await engine.exportBlob(type);
          if (!bytes) {
            results[type] = null;
            continue;
          }
          const bitmap = await createImageBitmap(new Blob([bytes]));
          results[type] = {
            head: Array.from(bytes.slice(0, 12)),
            size: [bitmap.width, bitmap.height],
          };
          bitmap.close();
        }
        return results;
      } finally {
        engine.destroy();
      }
    });
    const ascii = (bytes: number[]) => String.fromCharCode(...bytes);
    expect(ascii(exported.webp?.head.slice(0, 4) ?? [])).toBe('RIFF');
    expect(ascii(exported.webp?.head.slice(8, 12) ?? [])).toBe('WEBP');
    expect(ascii(exported.png?.head.slice(1, 4) ?? [])).toBe('PNG');
    expect(exported.jpeg?.head.slice(0, 2)).toEqual([0xff, 0xd8]);
    for (const type of ['webp', 'png', 'jpeg']) expect(exported[type]?.size).toEqual([21, 13]);
  });

  it('draws a line of text in the given colour where its metrics say', async () => {
    const drawn = await tab.page.evaluate(() => {
      const { PageTextRasterizer } = (window as unknown as EngineTestWindow).quillmothEngine;
      const rasterizer = new PageTextRasterizer();
      const font = 'bold 32px sans-serif';
      const metrics = rasterizer.measureLine(font, 'Hg');
      const image = rasterizer.drawLine({
        font,
        color: 'rgb(200,30,10)',
        text: 'Hg',
        x: 110,
        y: 240,
      });
      if (!image) return null;
      // The bounding box of the ink in target pixels, and the colours of fully covered pixels.
      const { left, top, width, height, rgba } = image;
      let [minX, minY, maxX, maxY] = [Infinity, Infinity, -Infinity, -Infinity];
      const solid = new Set<string>();
      for (let i = 0; i < rgba.length; i += 4) {
        if (rgba[i + 3] === 0) continue;
        const x = left + ((i / 4) % width);
        const y = top + Math.floor(i / 4 / width);
        [minX, minY] = [Math.min(minX, x), Math.min(minY, y)];
        [maxX, maxY] = [Math.max(maxX, x + 1), Math.max(maxY, y + 1)];
        if (rgba[i + 3] === 255) solid.add(Array.from(rgba.slice(i, i + 3)).join(','));
      }
      const empty = rasterizer.drawLine({ font, color: 'red', text: ' ', x: 0, y: 0 });
      return {
        metrics,
        image: { left, top, width, height, bytes: rgba.length },
        ink: { minX, minY, maxX, maxY },
        solid: [...solid],
        emptyWidth: empty?.width,
      };
    });
    expect(drawn).not.toBeNull();
    const { metrics, image, ink } = drawn ?? {};
    if (!metrics || !image || !ink) return;
    expect(metrics.width).toBeGreaterThan(20);
    expect(metrics.actualBoundingBoxAscent).toBeGreaterThan(15);
    expect(metrics.actualBoundingBoxDescent).toBeGreaterThan(2);
    expect(metrics.fontBoundingBoxAscent).toBeGreaterThanOrEqual(metrics.actualBoundingBoxAscent);
    expect(image.bytes).toBe(image.width * image.height * 4);
    // The ink lies in the image, where the metrics put it around the start (110, 240).
    expect(ink.minX).toBeGreaterThan(image.left);
    expect(ink.minY).toBeGreaterThan(image.top);
    expect(ink.maxX).toBeLessThan(image.left + image.width);
    expect(ink.maxY).toBeLessThan(image.top + image.height);
    expect(Math.abs(ink.minX - (110 - metrics.actualBoundingBoxLeft))).toBeLessThanOrEqual(1);
    expect(Math.abs(ink.maxX - (110 + metrics.actualBoundingBoxRight))).toBeLessThanOrEqual(1);
    expect(Math.abs(ink.minY - (240 - metrics.actualBoundingBoxAscent))).toBeLessThanOrEqual(1);
    expect(Math.abs(ink.maxY - (240 + metrics.actualBoundingBoxDescent))).toBeLessThanOrEqual(1);
    expect(drawn?.solid).toEqual(['200,30,10']);
    expect(drawn?.emptyWidth).toBe(0);
  });

  it('measures and draws a line through the engine as the page does itself', async () => {
    const compared = await tab.page.evaluate(() => {
      const testWindow = window as unknown as EngineTestWindow;
      const { createSketchEngine, PageTextRasterizer } = testWindow.quillmothEngine;
      const engine = createSketchEngine(testWindow.quillmothCore, {
        canvas: null,
        width: 8,
        height: 8,
      });
      try {
        const font = { family: 'serif', size: 29, bold: true, italic: true };
        const css = 'italic bold 29px serif';
        const own = new PageTextRasterizer();
        const pageMetrics = own.measureLine(css, 'Quill');
        const pageImage = own.drawLine({
          font: css,
          color: 'rgba(20,120,220,0.6)',
          text: 'Quill',
          x: 31.5,
          y: 47,
        });
        const engineMetrics = engine.measureTextLine(font, 'Quill');
        const engineImage = engine.drawTextLine(font, 'Quill', 31.5, 47, [20, 120, 220, 153]);
        // The page's straight pixels premultiplied, as the engine keeps them.
        const straight = Array.from(pageImage?.rgba ?? []);
        const expected = straight.map((value, i) => {
          const alpha = straight[i - (i % 4) + 3] ?? 0;
          return i % 4 === 3 ? value : Math.round((value * alpha) / 255);
        });
        return {
          pageMetrics,
          engineMetrics,
          pageBox: pageImage && [pageImage.left, pageImage.top, pageImage.width, pageImage.height],
          engineBox: [engineImage.left, engineImage.top, engineImage.width, engineImage.height],
          inked: expected.filter((value, i) => i % 4 === 3 && value > 0).length,
          samePixels: expected.every((value, i) => engineImage.pixels[i] === value),
          byteCounts: [expected.length, engineImage.pixels.length],
        };
      } finally {
        engine.destroy();
      }
    });
    expect(compared.pageMetrics).not.toBeNull();
    expect(compared.engineMetrics).toEqual({
      width: compared.pageMetrics?.width,
      ascent: compared.pageMetrics?.actualBoundingBoxAscent,
      descent: compared.pageMetrics?.actualBoundingBoxDescent,
      fontAscent: compared.pageMetrics?.fontBoundingBoxAscent,
    });
    expect(compared.engineBox).toEqual(compared.pageBox);
    expect(compared.inked).toBeGreaterThan(50);
    expect(compared.byteCounts[1]).toBe(compared.byteCounts[0]);
    expect(compared.samePixels).toBe(true);
  });

  it('measures lines the fixed way and draws nothing when the page cannot draw text', async () => {
    const fallback = await tab.page.evaluate(() => {
      const testWindow = window as unknown as EngineTestWindow;
      const { createSketchEngine, PageTextRasterizer } = testWindow.quillmothEngine;
      const engine = createSketchEngine(testWindow.quillmothCore, {
        canvas: null,
        width: 8,
        height: 8,
        textRasterizer: new PageTextRasterizer(() => null),
      });
      try {
        const font = { family: 'sans-serif', size: 40, bold: false, italic: false };
        const image = engine.drawTextLine(font, 'Quill', 5.5, 9.5, [0, 0, 0, 255]);
        return {
          metrics: engine.measureTextLine(font, 'Quill'),
          image: [image.left, image.top, image.width, image.height, image.pixels.length],
        };
      } finally {
        engine.destroy();
      }
    });
    expect(fallback).toEqual({
      metrics: { width: 1, ascent: 32, descent: 8, fontAscent: 32 },
      image: [5, 9, 0, 0, 0],
    });
  });

  it('redraws text layers in a user font that arrives after they were drawn', async () => {
    // The product's own display face stands in for a font from the user's library.
    const fontBase64 = fs
      .readFileSync(path.join(repoRoot, 'ui', 'assets', 'fonts', 'kindergarten.woff2'))
      .toString('base64');
    const outcome = await tab.page.evaluate(async (fontData) => {
      const testWindow = window as unknown as EngineTestWindow;
      const { createSketchEngine } = testWindow.quillmothEngine;
      const makeEngine = () =>
        createSketchEngine(testWindow.quillmothCore, {
          canvas: null,
          width: 160,
          height: 60,
          randomSeed: 5,
        });
      const addText = (engine: ReturnType<typeof makeEngine>, userFontId: string | null) => {
        const id = engine.createTextLayer(4, 40, false, false);
        engine.updateText(id, { userFontId }, true);
        engine.commitTextEdit(id, 'Quill');
        return id;
      };
      const pixels = (engine: ReturnType<typeof makeEngine>, id: string) =>
        Array.from(engine.layerPixels(id) ?? []);

      const engine = makeEngine();
      const later = makeEngine();
      const style = document.createElement('style');
      try {
        const fancy = addText(engine, 'font-7');
        const plain = addText(engine, null);
        const fallback = pixels(engine, fancy);
        const plainBefore = pixels(engine, plain);

        // The font's rule arrives, as the editor adds it when the font list loads.
        style.textContent = `@font-face { font-family: "quillmoth-font-font7"; src: url(data:font/woff2;base64,${fontData}) format("woff2"); font-display: swap; }`;
        document.head.append(style);
        await document.fonts.load('16px "quillmoth-font-font7"');
        const staleAfterLoad = pixels(engine, fancy);
        engine.rerasterizeCustomFontText();

        // A layer first drawn once the font is there: what the redrawn layer must look like.
        const reference = addText(later, 'font-7');
        const fresh = pixels(later, reference);
        const redrawn = pixels(engine, fancy);
        const plainAfter = pixels(engine, plain);
        return {
          loaded: document.fonts.check('16px "quillmoth-font-font7"'),
          inked: fallback.filter((v, i) => i % 4 === 3 && v > 0).length,
          staleUntilAsked: staleAfterLoad.every((v, i) => v === fallback[i]),
          changed: redrawn.some((v, i) => v !== fallback[i]),
          likeFreshLayer: redrawn.every((v, i) => v === fresh[i]),
          plainKept: plainAfter.every((v, i) => v === plainBefore[i]),
        };
      } finally {
        style.remove();
        engine.destroy();
        later.destroy();
      }
    }, fontBase64);
    expect(outcome).toEqual({
      loaded: true,
      inked: expect.any(Number) as number,
      staleUntilAsked: true,
      changed: true,
      likeFreshLayer: true,
      plainKept: true,
    });
    expect(outcome.inked).toBeGreaterThan(100);
  });

  it('leaves out a text line too large to draw, and draws the text again once it fits', async () => {
    const outcome = await tab.page.evaluate(() => {
      const testWindow = window as unknown as EngineTestWindow;
      const engine = testWindow.quillmothEngine.createSketchEngine(testWindow.quillmothCore, {
        canvas: null,
        width: 100,
        height: 100,
      });
      const inked = (id: string) =>
        Array.from(engine.layerPixels(id) ?? []).filter((v, i) => i % 4 === 3 && v > 0).length;
      try {
        const id = engine.createTextLayer(0, 80, false, false);
        engine.updateText(id, { content: 'W'.repeat(60), fontSize: 4000 }, true);
        const huge = inked(id);
        engine.updateText(id, { fontSize: 40 }, true);
        return { huge, fitting: inked(id) };
      } finally {
        engine.destroy();
      }
    });
    expect(outcome.huge).toBe(0);
    expect(outcome.fitting).toBeGreaterThan(100);
  });
});
