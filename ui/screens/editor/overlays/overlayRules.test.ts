import { describe, expect, it } from 'vitest';
import { hexToRecordColor, recordColorToHex } from './colors';
import { mirrorOriginAt } from './MirrorHandle';
import { shiftInside } from './keepInside';
import {
  textEditorBarAnchor,
  textEditorBox,
  textEditorKey,
  textEditorWidth,
  withinGrace,
} from './textEditing';
import { readToolDrags } from './toolDrags';
import type { SketchEngine } from '../../../engine';

describe('record colours', () => {
  it.each([
    ['rgb(255,0,16)', '#ff0010'],
    ['rgb( 1 , 2 , 3 )', '#010203'],
    ['#ABCDEF', '#abcdef'],
    ['rgb(300,0,0)', '#ff0000'],
    ['red', '#000000'],
  ])('%s shows as %s', (record, hex) => {
    expect(recordColorToHex(record)).toBe(hex);
  });
  it.each([
    ['#ff0010', 'rgb(255,0,16)'],
    ['#FFFFFF', 'rgb(255,255,255)'],
    ['#fff', null],
    ['ff0010', null],
  ])('%s is stored as %s', (hex, record) => {
    expect(hexToRecordColor(hex)).toBe(record);
  });
});

describe('the text editor', () => {
  it.each([
    ['Enter', false, false, 'commit'],
    ['Enter', true, false, 'newline'],
    ['Escape', false, false, 'cancel'],
    ['Escape', true, false, 'cancel'],
    ['Enter', false, true, 'type'],
    ['a', false, false, 'type'],
  ] as const)('%s (Shift %s, composing %s) → %s', (key, shift, composing, action) => {
    expect(textEditorKey(key, shift, composing)).toBe(action);
  });

  it('ignores focus loss and outside presses for the first 500 ms', () => {
    expect(withinGrace(1000, 1499)).toBe(true);
    expect(withinGrace(1000, 1500)).toBe(false);
  });

  it('is at least 32 pixels wide and 12 wider than the text', () => {
    expect(textEditorWidth(1, 1)).toBe(32);
    expect(textEditorWidth(100, 2)).toBe(212);
  });

  const placement = {
    x: 10,
    top: 20,
    textWidth: 9,
    placeholderWidth: 150,
    empty: true,
    lines: 1,
    fontSize: 32,
    zoom: 2,
  };
  it.each([
    ['empty: as wide as the placeholder', placement, { width: 312, height: 87 }],
    ['typed: as wide as the text', { ...placement, empty: false }, { width: 32, height: 87 }],
    [
      'two lines: two rows high',
      { ...placement, empty: false, textWidth: 200, lines: 2 },
      { width: 412, height: 167 },
    ],
  ])('%s', (_name, input, size) => {
    expect(textEditorBox(input)).toEqual({ left: 20, top: 40, ...size });
  });

  it('hangs its control bar 8 pixels under the box, centred, or 8 above it', () => {
    const box = { left: 20, top: 40, width: 312, height: 87 };
    expect(textEditorBarAnchor(box)).toEqual({ centreX: 176, top: 135, above: 32 });
  });
});

describe('a control bar kept inside the visible canvas area', () => {
  const visible = { left: 100, top: 50, right: 900, bottom: 650 };
  const bar = (left: number, top: number, width = 300, height = 40) => ({
    left,
    top,
    right: left + width,
    bottom: top + height,
  });
  it.each([
    ['inside: stays', bar(300, 300), undefined, { x: 0, y: 0 }],
    ['past the left edge: moves right', bar(20, 300), undefined, { x: 88, y: 0 }],
    ['past the right edge: moves left', bar(700, 300), undefined, { x: -108, y: 0 }],
    ['wider than the area: its start shows', bar(50, 300, 900), undefined, { x: 58, y: 0 }],
    ['past the bottom: moves up', bar(300, 630), undefined, { x: 0, y: -28 }],
    ['past the bottom: flips above its box', bar(300, 630), 500, { x: 0, y: -170 }],
    ['no room above either: moves up', bar(300, 630), 70, { x: 0, y: -28 }],
    ['above the top: moves down', bar(300, 10), undefined, { x: 0, y: 48 }],
  ])('%s', (_name, rect, flipBottom, shift) => {
    expect(shiftInside(rect, visible, 8, flipBottom)).toEqual(shift);
  });
});

describe('the mirror origin handle', () => {
  const canvas = { width: 200, height: 100 };
  const origin = { x: 100, y: 50 };
  it.each([
    ['x moves only x', 'x', { x: 30, y: 90 }, { x: 30, y: 50 }],
    ['x stops at the right edge', 'x', { x: 250, y: 50 }, { x: 200, y: 50 }],
    ['y moves only y, stopping at the top', 'y', { x: 10, y: -5 }, { x: 100, y: 0 }],
    ['circle moves both, clamped', 'circle', { x: -3, y: 120 }, { x: 0, y: 100 }],
  ] as const)('%s', (_name, mode, pointer, expected) => {
    expect(mirrorOriginAt(mode, origin, pointer, canvas)).toEqual(expected);
  });
});

describe('reading the drags from the engine', () => {
  const engineWith = (pointerTools: unknown) =>
    ({ destroyed: false, pointerTools }) as unknown as SketchEngine;

  it('reads a lasso drag and a path, skipping malformed points', () => {
    const drags = readToolDrags(
      engineWith({
        marqueeDrag: {
          start: { x: 1, y: 2 },
          end: { x: 3, y: 4 },
          lasso: true,
          lassoPoints: [{ x: 1, y: 2 }, { x: 'bad' }, [5, 6]],
        },
        shapeDrag: null,
        penPath: { anchors: [{ x: 1, y: 1, outX: 2 }], placing: null, hover: { x: 9, y: 9 } },
      }),
    );
    expect(drags.marqueeDrag?.lassoPoints).toEqual([
      { x: 1, y: 2 },
      { x: 5, y: 6 },
    ]);
    expect(drags.marqueeDrag?.lasso).toBe(true);
    expect(drags.penPath?.anchors).toEqual([{ x: 1, y: 1, inX: 0, inY: 0, outX: 2, outY: 0 }]);
    expect(drags.shapeDrag).toBeNull();
  });

  it('gives nothing for a core without drags or a destroyed engine', () => {
    expect(readToolDrags(engineWith(undefined))).toEqual({
      marqueeDrag: null,
      shapeDrag: null,
      penPath: null,
    });
    expect(readToolDrags(null).marqueeDrag).toBeNull();
  });
});
