import { beforeAll, describe, expect, it } from 'vitest';
import { brushCore, normalizeBrushDefinition } from '../../engine/brush';
import type { BrushCoreModule, BrushDefinition } from '../../engine/brushTypes';
import { creatorCore } from '../../engine/creatorCore';
import { loadCoreInNode } from '../../engine/testing/nodeCore';
import {
  grainScaleFromPosition,
  grainScalePosition,
  maskHardnessLabel,
  snapToCentre,
  taperCaption,
  taperHandleValue,
  taperSilhouettePath,
  taperThickness,
  testCanvasRatio,
  testPressure,
  tiltMagnitude,
  wheelZoom,
  type TipCurve,
} from './creatorRules';
import { FramePacer, type FrameClock } from './framePacer';
import { isPictureTooLarge, statedPictureSize } from './pictureLimits';
import {
  BEHAVIOR,
  COLOR_DYNAMICS,
  DYNAMICS,
  SHAPE_COUNT,
  sliderPatch,
  VALUE_TEXT,
  type SliderSpec,
} from './sliderTables';
import { taperHandlePatch } from './TaperSection';
import { mergeDefinition } from './useCreator';

let core: BrushCoreModule;
let curve: TipCurve;

beforeAll(async () => {
  const loaded = await loadCoreInNode();
  core = brushCore(loaded);
  curve = (q, sharpness) => creatorCore(loaded).brushTaperTipCurve(q, sharpness);
});

describe('the two-part grain Scale slider', () => {
  it.each([
    [0, 1],
    [25, 51],
    [50, 100],
    [75, 250],
    [100, 400],
  ])('position %d reads %d %%', (position, scale) => {
    expect(grainScaleFromPosition(position)).toBe(scale);
  });

  it.each([1, 37, 100, 101, 250, 400])('value %d sits where it reads back', (scale) => {
    expect(grainScaleFromPosition(grainScalePosition(scale))).toBe(scale);
  });

  it('snaps within 4 positions of the middle to 100 %', () => {
    expect(grainScaleFromPosition(snapToCentre(53.9, 50, 4))).toBe(100);
    expect(grainScaleFromPosition(snapToCentre(46.5, 50, 4))).toBe(100);
    expect(grainScaleFromPosition(snapToCentre(55, 50, 4))).toBe(130);
  });
});

describe('slider values', () => {
  it.each<[number, number | undefined, number, number]>([
    [7, 0, 8, 0],
    [-8, 0, 8, 0],
    [9, 0, 8, 9],
    [2, 0, 2, 0],
    [3, 0, 2, 3],
    [53, 50, 4, 50],
    [30, undefined, 8, 30],
  ])('%d with centre %s and snap %d becomes %d', (value, centre, snap, expected) => {
    expect(snapToCentre(value, centre, snap)).toBe(expected);
  });

  it.each([
    ['none-or-percent', 0, 'None'],
    ['none-or-percent', 12, '12%'],
    ['maximum', 100, 'Max'],
    ['maximum', 99, '99%'],
    ['minimum', 0, 'None'],
    ['minimum', 1, '1%'],
    ['percent', -40, '-40%'],
  ] as const)('%s %d reads %s', (style, value, text) => {
    expect(VALUE_TEXT[style](value)).toBe(text);
  });

  const spec = (label: string, list: readonly SliderSpec[]): SliderSpec => {
    const found = list.find((s) => s.label === label);
    if (!found) throw new Error(label);
    return found;
  };

  it.each([
    ['Minimum Size', 60, { minSize: 0, maxSize: 40 }, { minSize: 40, maxSize: 60 }],
    ['Maximum Size', 10, { minSize: 30, maxSize: 100 }, { minSize: 10, maxSize: 30 }],
    [
      'Maximum Opacity',
      80,
      { minOpacity: 20, maxOpacity: 100 },
      { minOpacity: 20, maxOpacity: 80 },
    ],
    [
      'Minimum Opacity',
      100,
      { minOpacity: 0, maxOpacity: 100 },
      { minOpacity: 100, maxOpacity: 100 },
    ],
  ])('%s set to %d stores the smaller end as the minimum', (label, value, before, after) => {
    expect(sliderPatch(spec(label, BEHAVIOR), value, before)).toEqual(after);
  });

  it('rounds Count and keeps other values as dragged', () => {
    expect(sliderPatch(spec('Count', SHAPE_COUNT), 3.6, {})).toEqual({ stampCount: 4 });
    expect(sliderPatch(spec('Count jitter', SHAPE_COUNT), 3.6, {})).toEqual({
      stampCountJitter: 3.6,
    });
  });

  it('centres every signed dynamics slider at 0 with snap 8', () => {
    const signed = [...COLOR_DYNAMICS, ...DYNAMICS]
      .flatMap((g) => g.sliders)
      .filter((s) => s.min < 0);
    expect(signed.map((s) => s.field)).toEqual([
      'colorPressureHue',
      'colorPressureSaturation',
      'colorPressureBrightness',
      'speedSize',
      'speedOpacity',
    ]);
    expect(signed.every((s) => s.centre === 0 && s.snap === 8)).toBe(true);
  });
});

describe('the taper graph', () => {
  it.each([
    [0, 200, 0],
    [30, 200, 15],
    [99, 200, 50],
    [150, 200, 50],
    [-10, 200, 0],
    [10, 0, 0],
  ])('a handle %d px from its edge of a %d px graph reads %d', (distance, width, value) => {
    expect(taperHandleValue(distance, width)).toBe(value);
  });

  it('moves both ends while the tips are linked', () => {
    const fields = { start: 'pressureTaperStart', end: 'pressureTaperEnd' };
    expect(taperHandlePatch(fields, 'end', 20, true)).toEqual({
      pressureTaperStart: 20,
      pressureTaperEnd: 20,
    });
    expect(taperHandlePatch(fields, 'end', 20, false)).toEqual({ pressureTaperEnd: 20 });
  });

  it('is full thickness outside the zones and thin at the tips', () => {
    expect(taperThickness(0.5, 20, 20, 0, curve)).toBeCloseTo(15.2);
    expect(taperThickness(0, 20, 20, 0, curve)).toBeCloseTo(0.02 * 15.2);
    expect(taperThickness(1, 20, 20, 0, curve)).toBeCloseTo(0.02 * 15.2);
    // Half way into the start zone of a sharp tip: q(2 − q) = 0.75.
    expect(taperThickness(0.1, 20, 0, 0, curve)).toBeCloseTo(0.75 * 15.2);
    // A blunt tip does not thin at all.
    expect(taperThickness(0, 20, 20, 100, curve)).toBeCloseTo(15.2);
    // Overlapping zones take the thinner end.
    expect(taperThickness(0.45, 50, 50, 0, curve)).toBeCloseTo(
      Math.min(curve(0.9, 0), curve(1.1, 0)) * 15.2,
    );
  });

  it('outlines 49 samples on each side and names the ends for assistive technology', () => {
    const path = taperSilhouettePath(10, 30, 40, curve);
    expect(path.match(/[ML]/g)).toHaveLength(98);
    expect(path.startsWith('M0.00,')).toBe(true);
    expect(taperCaption(10, 30)).toBe('Taper start 10 percent, end 30 percent');
  });
});

describe('the test canvas readings', () => {
  it.each([
    ['pen', 0.5, null, true, 0.5],
    ['pen', 0.01, null, true, 0.05],
    ['pen', 1.4, null, true, 1],
    ['pen', 0, 0.3, true, 0.3],
    ['pen', 0.5, null, false, 1],
    ['mouse', 0.5, null, true, 1],
  ] as const)(
    '%s reporting %d after %s (pressure brush %s) draws at %d',
    (type, r, p, uses, out) => {
      expect(testPressure(type, r, p, uses)).toBe(out);
    },
  );

  it('caps the pixel ratio and the tilt', () => {
    expect(testCanvasRatio(2)).toBe(1.5);
    expect(testCanvasRatio(1.25)).toBe(1.25);
    expect(tiltMagnitude(30, 40)).toBeCloseTo(50 / 60);
    expect(tiltMagnitude(60, 60)).toBe(1);
  });

  it('zooms the tile view by wheel within 25 % to 400 %', () => {
    expect(wheelZoom(1, -1)).toBeCloseTo(1.1);
    expect(wheelZoom(1, 1)).toBeCloseTo(0.9);
    expect(wheelZoom(3.9, -1)).toBe(4);
    expect(wheelZoom(0.26, 1)).toBe(0.25);
    expect([10, 34, 50, 66, 67].map(maskHardnessLabel)).toEqual([
      'Soft',
      'Medium',
      'Medium',
      'Medium',
      'Hard',
    ]);
  });
});

describe('the form', () => {
  const blank = (): BrushDefinition => normalizeBrushDefinition(core, {});

  it.each([
    ['clamps past the range', { spacing: 900 }, { spacing: 400 }],
    ['rounds the count', { stampCount: 0 }, { stampCount: 1 }],
    ['keeps a grain scale in range', { grainScale: 0 }, { grainScale: 1 }],
    ['falls back on an unknown grain mode', { grainMode: 'sideways' }, { grainMode: 'texturized' }],
    ['keeps a valid change', { falloff: 35 }, { falloff: 35 }],
  ])('normalises after each change: %s', (_, patch, expected) => {
    expect(mergeDefinition(core, blank(), patch)).toMatchObject(expected);
  });

  it('keeps every other field when one changes', () => {
    const before = mergeDefinition(core, blank(), { jitter: 20, tipShape: 'square' });
    const after = mergeDefinition(core, before, { falloff: 10 });
    expect(after).toEqual({ ...before, falloff: 10 });
  });
});

describe('the Result preview pacing', () => {
  function manualClock() {
    const pending = new Map<number, () => void>();
    let next = 1;
    const clock: FrameClock = {
      request: (callback) => {
        pending.set(next, callback);
        return next++;
      },
      cancel: (handle) => pending.delete(handle),
    };
    const frame = () => {
      const due = [...pending.values()];
      pending.clear();
      due.forEach((callback) => callback());
    };
    return { clock, frame, pending };
  }

  it('draws once per frame with the latest value and nothing after stopping', () => {
    const { clock, frame, pending } = manualClock();
    const drawn: number[] = [];
    const pacer = new FramePacer<number>((value) => drawn.push(value), clock);
    [1, 2, 3].forEach((v) => pacer.request(v));
    expect(pending.size).toBe(1);
    frame();
    expect(drawn).toEqual([3]);
    frame();
    expect(drawn).toEqual([3]);
    pacer.request(4);
    pacer.stop();
    frame();
    expect(drawn).toEqual([3]);
  });
});

describe('oversized pictures', () => {
  const png = (w: number, h: number) => {
    const bytes = new Uint8Array(24);
    const view = new DataView(bytes.buffer);
    view.setUint32(0, 0x89504e47);
    view.setUint32(16, w);
    view.setUint32(20, h);
    return bytes;
  };
  const jpeg = (w: number, h: number) =>
    new Uint8Array([
      0xff,
      0xd8,
      0xff,
      0xe0,
      0,
      4,
      0,
      0,
      0xff,
      0xc0,
      0,
      11,
      8,
      h >> 8,
      h & 255,
      w >> 8,
      w & 255,
      3,
      0,
    ]);
  const tiff = (w: number, h: number) => {
    const bytes = new Uint8Array(8 + 2 + 2 * 12 + 4);
    const view = new DataView(bytes.buffer);
    view.setUint16(0, 0x4949);
    view.setUint32(4, 8, true);
    view.setUint16(8, 2, true);
    [
      [256, w],
      [257, h],
    ].forEach(([tag, value], i) => {
      view.setUint16(10 + i * 12, tag ?? 0, true);
      view.setUint16(12 + i * 12, 4, true);
      view.setUint32(18 + i * 12, value ?? 0, true);
    });
    return bytes;
  };

  it.each([
    ['PNG', png(20000, 10), { width: 20000, height: 10 }, true],
    ['PNG', png(8192, 8192), { width: 8192, height: 8192 }, false],
    ['JPEG', jpeg(300, 9000), { width: 300, height: 9000 }, true],
    ['TIFF', tiff(100, 50), { width: 100, height: 50 }, false],
    ['TIFF', tiff(9000, 50), { width: 9000, height: 50 }, true],
  ])('reads a %s header %o', (_, bytes, size, tooLarge) => {
    expect(statedPictureSize(bytes)).toEqual(size);
    expect(isPictureTooLarge(bytes)).toBe(tooLarge);
  });

  it('leaves files of other kinds to the decoders', () => {
    expect(statedPictureSize(new TextEncoder().encode('not a picture'))).toBeNull();
    expect(isPictureTooLarge(new Uint8Array(3))).toBe(false);
  });
});
