// TIFF stamps in Chromium: the decoder module loads on the first TIFF only, and the stamp comes
// out as a PNG data URL of the first image, turned a quarter turn when imported.
import path from 'node:path';
import { describe, expect, it } from 'vitest';
import { repoRoot } from './harness';
import { buildScriptPage } from './support/scriptPage';
import { openForSuite } from './support/suite';
import { openBuiltPageTab } from './support/tab';
import { tiffFile } from './support/tiffFixture';

type BrushModule = typeof import('../engine/brush');

interface BrushTestWindow {
  quillmothBrush: BrushModule;
  quillmothBrushCore: import('../engine/brushTypes').BrushCoreModule;
}

const entry = `import * as brush from ${JSON.stringify(path.join(repoRoot, 'ui', 'engine', 'brush.ts'))};
import { loadCore } from ${JSON.stringify(path.join(repoRoot, 'ui', 'engine', 'loadCore.ts'))};
window.quillmothBrush = brush;
window.quillmothBrushCore = brush.brushCore(await loadCore());
document.body.dataset.ready = 'true';
`;

describe('TIFF stamps in Chromium', () => {
  const scripts: string[] = [];
  const tab = openForSuite(() =>
    openBuiltPageTab(() => buildScriptPage('brush-page', entry), {
      beforeLoad: (page) =>
        page.on('request', (request) => {
          if (request.resourceType() === 'script') scripts.push(request.url());
        }),
    }),
  );

  it('loads the decoder on the first TIFF and imports the stamp turned', async () => {
    const before = scripts.length;
    const pngFirst = await tab.page.evaluate(async () => {
      const w = window as unknown as BrushTestWindow;
      const png = w.quillmothBrushCore.rasterEncodePng(1, 1, new Uint8Array([1, 2, 3, 255]));
      return w.quillmothBrush.readStampImage(w.quillmothBrushCore, { name: 'a.png', bytes: png });
    });
    expect(pngFirst.startsWith('data:image/png;base64,')).toBe(true);
    expect(scripts.length).toBe(before);

    const result = await tab.page.evaluate(async (bytes) => {
      const w = window as unknown as BrushTestWindow;
      const core = w.quillmothBrushCore;
      const definition = w.quillmothBrush.normalizeBrushDefinition(core, {});
      const imported = await w.quillmothBrush.importStampImage(core, definition, {
        name: 'Scan.TIFF',
        bytes: new Uint8Array(bytes),
      });
      const source = core.brushLoadImage(imported.source);
      const turned = core.brushLoadImage(imported.inUse);
      return {
        rotate: imported.definition.rotateStamp90,
        tip: imported.definition.tipShape,
        sourceSize: [source.width, source.height],
        sourceCorners: [
          Array.from(source.pixels.slice(0, 4)),
          Array.from(source.pixels.slice(12, 16)),
        ],
        turnedSize: [turned.width, turned.height],
        // Turned clockwise on the 4 × 2 canvas: columns 1 and 2 hold it; the left (red) half
        // went to the top, so the first row shows red.
        turnedRow: Array.from({ length: 4 }, (_, x) =>
          Array.from(turned.pixels.slice(x * 4, x * 4 + 4)),
        ),
      };
    }, tiffFile());
    expect(scripts.length).toBeGreaterThan(before);
    expect(result.rotate).toBe(true);
    expect(result.tip).toBe('image');
    expect(result.sourceSize).toEqual([4, 2]);
    expect(result.sourceCorners).toEqual([
      [255, 0, 0, 255],
      [0, 0, 255, 255],
    ]);
    expect(result.turnedSize).toEqual([4, 2]);
    expect(result.turnedRow[0]?.[3]).toBe(0);
    expect(result.turnedRow[3]?.[3]).toBe(0);
    expect(result.turnedRow[1]).toEqual([255, 0, 0, 255]);
    expect(result.turnedRow[2]).toEqual([255, 0, 0, 255]);
  });
});
