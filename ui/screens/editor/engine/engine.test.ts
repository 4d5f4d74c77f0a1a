import { describe, expect, it } from 'vitest';
import type { BrushSettings } from '../../../cloud/brushes';
import { fontFaceRules, safeFontUrl } from './fontFaces';
import { mergeById, readHostBrushes, readHostFonts } from './hostLists';
import { readMarquee, readSelectionBox } from './selectionRecords';

describe('selection records from the engine', () => {
  it.each([
    { value: null, box: null },
    { value: { x1: 1, y1: 2, x2: 3 }, box: null },
    { value: { x1: 1, y1: 2, x2: 3, y2: 'x' }, box: null },
    { value: { x1: 1, y1: 2, x2: 3, y2: 4 }, box: { x1: 1, y1: 2, x2: 3, y2: 4, rotation: 0 } },
    {
      value: {
        x1: 0,
        y1: 0,
        x2: 9,
        y2: 9,
        rotation: 30,
        lassoPoints: new Float64Array([0, 0, 1, 0.5]),
      },
      box: {
        x1: 0,
        y1: 0,
        x2: 9,
        y2: 9,
        rotation: 30,
        lassoPoints: [
          { x: 0, y: 0 },
          { x: 1, y: 0.5 },
        ],
      },
    },
    // A malformed polygon is left out rather than drawn wrong.
    {
      value: { x1: 0, y1: 0, x2: 9, y2: 9, lassoPoints: [0, 0, 1] },
      box: { x1: 0, y1: 0, x2: 9, y2: 9, rotation: 0 },
    },
  ])('$value', ({ value, box }) => {
    expect(readSelectionBox(value)).toEqual(box);
  });

  it('keeps the marquee layer', () => {
    expect(readMarquee({ x1: 0, y1: 0, x2: 1, y2: 1, layerId: 'layer-1' })?.layerId).toBe(
      'layer-1',
    );
  });
});

describe('host lists and fonts', () => {
  it('keeps only well-formed host brushes and fonts, host entries first and each id once', () => {
    const normalize = (settings: unknown) => settings as BrushSettings;
    const brushes = readHostBrushes(
      [
        { id: 'a', name: 'Ink', settings: { size: 3 } },
        { id: 'b', name: 'No settings' },
        'junk',
        { id: 7, settings: {} },
      ],
      normalize,
    );
    expect(brushes.map((brush) => brush.id)).toEqual(['a']);
    const [ink] = brushes;
    if (!ink) throw new Error('no brush');
    const merged = mergeById(brushes, [
      { ...ink, name: 'Own copy' },
      { ...ink, id: 'c' },
    ]);
    expect(merged.map((brush) => `${brush.id}:${brush.name}`)).toEqual(['a:Ink', 'c:Ink']);
    expect(readHostFonts([{ id: 'f', fileUrl: 'https://x.test/a.woff2' }, {}])).toHaveLength(1);
  });

  it.each([
    ['https://cdn.test/font.woff2', 'https://cdn.test/font.woff2'],
    ['https://cdn.test/a"b).woff2', 'https://cdn.test/a%22b).woff2'],
    ['javascript:alert(1)', null],
    ['file:///etc/passwd', null],
    ['not a url', null],
    [null, null],
  ])('font address %s', (raw, safe) => {
    expect(safeFontUrl(raw)).toBe(safe);
  });

  it('writes one rule per usable font, named after the id without dashes', () => {
    const fonts = readHostFonts([
      { id: 'ab-12', fileUrl: 'https://cdn.test/a.woff2' },
      { id: 'x"}body{', fileUrl: 'https://cdn.test/b.woff2' },
      { id: 'cd', fileUrl: 'ftp://cdn.test/c.woff2' },
    ]);
    expect(fontFaceRules(fonts)).toBe(
      '@font-face { font-family: "quillmoth-font-ab12"; src: url("https://cdn.test/a.woff2"); font-display: swap; }',
    );
  });
});
