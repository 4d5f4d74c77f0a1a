import { beforeAll, describe, expect, it } from 'vitest';
import {
  brushCore,
  importStampImage,
  normalizeBrushDefinition,
  readStampImage,
  resolveStrokeSettings,
} from './brush';
import type { BrushCoreModule } from './brushTypes';
import { decodeTiffRgba, tiffToPngDataUrl } from './tiffStamp';
import { loadCoreInNode } from './testing/nodeCore';

let core: BrushCoreModule;

beforeAll(async () => {
  core = brushCore(await loadCoreInNode());
});

/** A minimal uncompressed RGB TIFF (little-endian, one strip). */
function tinyTiff(width: number, height: number, rgb: [number, number, number]): Uint8Array {
  const entries: [number, number, number, number][] = [
    [256, 4, 1, width],
    [257, 4, 1, height],
    [258, 3, 1, 8],
    [259, 3, 1, 1],
    [262, 3, 1, 2],
    [273, 4, 1, 0],
    [277, 3, 1, 3],
    [278, 4, 1, height],
    [279, 4, 1, width * height * 3],
  ];
  const ifdSize = 2 + entries.length * 12 + 4;
  const dataOffset = 8 + ifdSize;
  const out = new DataView(new ArrayBuffer(dataOffset + width * height * 3));
  out.setUint8(0, 0x49);
  out.setUint8(1, 0x49);
  out.setUint16(2, 42, true);
  out.setUint32(4, 8, true);
  out.setUint16(8, entries.length, true);
  entries.forEach(([tag, type, count, value], i) => {
    const at = 10 + i * 12;
    out.setUint16(at, tag, true);
    out.setUint16(at + 2, type, true);
    out.setUint32(at + 4, count, true);
    if (type === 3) out.setUint16(at + 8, tag === 273 ? dataOffset : value, true);
    else out.setUint32(at + 8, tag === 273 ? dataOffset : value, true);
  });
  for (let i = 0; i < width * height; i += 1) {
    rgb.forEach((v, c) => out.setUint8(dataOffset + i * 3 + c, v));
  }
  return new Uint8Array(out.buffer);
}

describe('brush engine in the page', () => {
  it('normalises and resolves through the core', () => {
    const d = normalizeBrushDefinition(core, { followStroke: true, keep: 'me' });
    expect(d.shapeRotation).toBe(100);
    expect(d.keep).toBe('me');
    const s = resolveStrokeSettings(core, d, [17, 34, 51], 100, 24, 50, 150, 'pressure');
    expect(s.color).toBe('#112233');
    expect(s.taperInput).toBe('pressure');
    expect(Object.isFrozen(s)).toBe(true);
  });

  it('decodes a TIFF to a PNG stamp with the module loaded on demand', async () => {
    const tiff = tinyTiff(3, 2, [200, 100, 50]);
    const decoded = await decodeTiffRgba(tiff);
    expect(decoded?.width).toBe(3);
    expect([...(decoded?.pixels.slice(0, 4) ?? [])]).toEqual([200, 100, 50, 255]);
    const url = await tiffToPngDataUrl(core, 'a.tif', tiff);
    const image = core.brushLoadImage(url);
    expect(image.width).toBe(3);
    expect(image.height).toBe(2);
    await expect(tiffToPngDataUrl(core, 'bad.tif', new Uint8Array([1, 2, 3]))).rejects.toThrow(
      'Could not decode bad.tif.',
    );
  });

  it('refuses files it cannot use, and TIFF outside a document', async () => {
    await expect(readStampImage(core, { name: 'x.gif', bytes: new Uint8Array(1) })).rejects.toThrow(
      'Use a PNG, JPG, or TIF stamp image.',
    );
    await expect(
      readStampImage(core, { name: 'x.TIFF', bytes: tinyTiff(1, 1, [0, 0, 0]) }),
    ).rejects.toThrow('TIF stamp images must be decoded in the browser.');
  });

  it('imports a PNG stamp unturned', async () => {
    const png = core.rasterEncodePng(2, 2, new Uint8Array(16).fill(255));
    const d = normalizeBrushDefinition(core, {});
    const imported = await importStampImage(core, d, { name: 's.png', bytes: png });
    expect(imported.definition.tipShape).toBe('image');
    expect(imported.definition.spacing).toBe(120);
    expect(imported.definition.rotateStamp90).toBe(false);
    expect(imported.inUse).toBe(imported.source);
  });
});
