// PNG files written by the drawing core must decode in Chromium's own decoder to exactly the
// pixels the core was given, alpha included.
import fs from 'node:fs';
import path from 'node:path';
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { makeTempDir, repoRoot } from './harness';
import { openForSuite } from './support/suite';
import { openBuiltPageTab } from './support/tab';

interface RasterCore {
  rasterEncodePng(width: number, height: number, rgba: Uint8Array): Uint8Array;
  rasterDecodeImage(
    bytes: Uint8Array,
  ): { width: number; height: number; pixels: Uint8Array } | null;
  rasterReferenceScenePng(): Uint8Array;
}

interface Decoded {
  width: number;
  height: number;
  browser: number[];
  core: number[];
}

/**
 * Has the core loaded in the page encode `pixels` (or draw the reference scene), and decodes
 * the PNG with the browser: an ImageBitmap without premultiplication or colour conversion,
 * uploaded to a WebGL2 texture and read back, so no 2D canvas rounds the colours.
 */
function decodeInBrowser(page: Page, width: number, height: number, pixels: number[] | null) {
  return page.evaluate(
    async ({ w, h, rgba }): Promise<Decoded> => {
      const core = (window as unknown as { rasterCore: RasterCore }).rasterCore;
      const png = rgba
        ? core.rasterEncodePng(w, h, new Uint8Array(rgba))
        : core.rasterReferenceScenePng();
      const fromCore = core.rasterDecodeImage(png);
      if (!fromCore) throw new Error('the core cannot read its own PNG');
      const bitmap = await createImageBitmap(
        new Blob([new Uint8Array(png)], { type: 'image/png' }),
        {
          premultiplyAlpha: 'none',
          colorSpaceConversion: 'none',
        },
      );
      const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
      const gl = canvas.getContext('webgl2');
      if (!gl) throw new Error('no WebGL2');
      gl.pixelStorei(gl.UNPACK_PREMULTIPLY_ALPHA_WEBGL, false);
      gl.pixelStorei(gl.UNPACK_COLORSPACE_CONVERSION_WEBGL, gl.NONE);
      const texture = gl.createTexture();
      gl.bindTexture(gl.TEXTURE_2D, texture);
      gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA8, gl.RGBA, gl.UNSIGNED_BYTE, bitmap);
      const framebuffer = gl.createFramebuffer();
      gl.bindFramebuffer(gl.FRAMEBUFFER, framebuffer);
      gl.framebufferTexture2D(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.TEXTURE_2D, texture, 0);
      const read = new Uint8Array(bitmap.width * bitmap.height * 4);
      gl.readPixels(0, 0, bitmap.width, bitmap.height, gl.RGBA, gl.UNSIGNED_BYTE, read);
      return {
        width: bitmap.width,
        height: bitmap.height,
        browser: Array.from(read),
        core: Array.from(fromCore.pixels),
      };
    },
    { w: width, h: height, rgba: pixels },
  );
}

/** A blank page beside the built core, so that core.mjs and core.wasm load from its origin. */
async function writeRasterPage(): Promise<string> {
  const pageDir = makeTempDir('raster-png');
  const wasmDir = path.join(repoRoot, 'build', 'wasm', 'out');
  for (const file of ['core.mjs', 'core.wasm']) {
    fs.copyFileSync(path.join(wasmDir, file), path.join(pageDir, file));
  }
  fs.writeFileSync(
    path.join(pageDir, 'index.html'),
    '<!doctype html><title>raster</title><script type="module">' +
      "import create from './core.mjs'; window.rasterCore = await create();" +
      "document.body.dataset.ready = 'true';" +
      '</script>',
  );
  return pageDir;
}

describe('PNG files of the drawing core in Chromium', () => {
  const tab = openForSuite(() => openBuiltPageTab(writeRasterPage));

  it('decodes byte for byte, at every alpha', async () => {
    const width = 64;
    const height = 33;
    const pixels: number[] = [];
    for (let y = 0; y < height; y += 1) {
      for (let x = 0; x < width; x += 1) {
        pixels.push((x * 37) % 256, (y * 91) % 256, ((x ^ y) * 13) % 256, (x * 4 + y * 7) % 256);
      }
    }
    const decoded = await decodeInBrowser(tab.page, width, height, pixels);
    expect(decoded.width).toBe(width);
    expect(decoded.height).toBe(height);
    expect(decoded.browser).toEqual(decoded.core);
    // Opaque pixels come back as given; transparent ones as transparent black.
    for (let i = 0; i < pixels.length; i += 4) {
      const given = pixels.slice(i, i + 4);
      const got = decoded.browser.slice(i, i + 4);
      if (given[3] === 255) expect(got).toEqual(given);
      if (given[3] === 0) expect(got).toEqual([0, 0, 0, 0]);
    }
  });

  it('decodes the reference drawing exactly as the core reads it', async () => {
    const decoded = await decodeInBrowser(tab.page, 0, 0, null);
    expect(decoded.width).toBe(384);
    expect(decoded.browser).toEqual(decoded.core);
  });
});
