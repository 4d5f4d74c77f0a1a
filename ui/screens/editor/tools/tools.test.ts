import { describe, expect, it } from 'vitest';
import type { LayerInfo, Tool } from '../../../engine';
import {
  hexFieldColour,
  hexFieldText,
  hexToHsv,
  hexToRgb,
  hsvToHex,
  rgbToHex,
  type Hsv,
} from './colour';
import { initialToolState, toolReducer, type ToolAction, type ToolStateValue } from './toolReducer';
import { layerLocksTools } from './toolTable';
import { reconcileBrush } from './useToolState';

const run = (actions: readonly ToolAction[], start = initialToolState(800, 600)): ToolStateValue =>
  actions.reduce(toolReducer, start);
const choose = (tool: Tool): ToolAction => ({ type: 'chooseTool', tool });

describe('colour conversions', () => {
  it.each<[string, Hsv]>([
    ['#000000', { h: 0, s: 0, v: 0 }],
    ['#ffffff', { h: 0, s: 0, v: 100 }],
    ['#808080', { h: 0, s: 0, v: 50 }],
    ['#ff0000', { h: 0, s: 100, v: 100 }],
    ['#00ff00', { h: 120, s: 100, v: 100 }],
    ['#0000ff', { h: 240, s: 100, v: 100 }],
    ['#ff0080', { h: 330, s: 100, v: 100 }],
    ['#ff0001', { h: 0, s: 100, v: 100 }],
    ['#336699', { h: 210, s: 67, v: 60 }],
  ])('%s reads as %o', (hex, hsv) => {
    expect(hexToHsv(hex)).toEqual(hsv);
  });

  it.each<[Hsv, string]>([
    [{ h: 0, s: 100, v: 100 }, '#ff0000'],
    [{ h: 359, s: 100, v: 100 }, '#ff0004'],
    [{ h: 60, s: 100, v: 100 }, '#ffff00'],
    [{ h: 180, s: 50, v: 50 }, '#408080'],
    [{ h: 200, s: 0, v: 100 }, '#ffffff'],
    [{ h: 120, s: 100, v: 0 }, '#000000'],
    [{ h: 300, s: 150, v: -5 }, '#000000'],
  ])('%o is written as %s', (hsv, hex) => {
    expect(hsvToHex(hsv)).toBe(hex);
  });

  it('reads and writes engine channels', () => {
    expect(hexToRgb('#1A2b3C')).toEqual([26, 43, 60]);
    expect(hexToRgb('#12345')).toEqual([0, 0, 0]);
    expect(rgbToHex([26, 43, 60])).toBe('#1a2b3c');
  });

  it.each<[string, string, string | null]>([
    ['#abcdef', '#ABCDEF', '#abcdef'],
    ['#abc', '#ABC', null],
    ['#abcdef12', '#ABCDEF', '#abcdef'],
    ['abcdef', 'ABCDEF', null],
    ['#ggg000', '#GGG000', null],
  ])('hex field %s keeps %s and applies %s', (typed, kept, applied) => {
    expect(hexFieldText(typed)).toBe(kept);
    expect(hexFieldColour(hexFieldText(typed))).toBe(applied);
  });
});

describe('tool values', () => {
  it('starts with the pen, black over white', () => {
    const state = initialToolState(800, 600);
    expect(state).toMatchObject({
      tool: 'pen',
      values: { size: 6, opacity: 100, hardness: 100 },
      mainColour: '#000000',
      secondaryColour: '#ffffff',
      mirrorOrigin: { x: 400, y: 300 },
    });
  });

  it.each<[string, ToolAction[], Tool, { size: number; opacity: number; hardness: number }]>([
    [
      'each tool starts with its own values',
      [choose('eraser')],
      'eraser',
      {
        size: 30,
        opacity: 100,
        hardness: 100,
      },
    ],
    [
      'values come back when returning to a tool',
      [
        { type: 'setValue', key: 'size', value: 40 },
        { type: 'setValue', key: 'opacity', value: 55 },
        choose('eraser'),
        { type: 'setValue', key: 'size', value: 90 },
        choose('pen'),
      ],
      'pen',
      { size: 40, opacity: 55, hardness: 100 },
    ],
    [
      'the pencil keeps its own smaller range',
      [choose('pencil'), { type: 'setValue', key: 'size', value: 120 }],
      'pencil',
      { size: 50, opacity: 100, hardness: 100 },
    ],
    [
      'slider values are kept within 1..max',
      [
        { type: 'setValue', key: 'size', value: 0 },
        { type: 'setValue', key: 'opacity', value: 300 },
        { type: 'setValue', key: 'hardness', value: Number.NaN },
      ],
      'pen',
      { size: 1, opacity: 100, hardness: 1 },
    ],
    [
      'fractions are rounded',
      [{ type: 'setValue', key: 'size', value: 12.6 }],
      'pen',
      { size: 13, opacity: 100, hardness: 100 },
    ],
  ])('%s', (_name, actions, tool, values) => {
    const state = run(actions);
    expect(state.tool).toBe(tool);
    expect(state.values).toEqual(values);
  });

  it('clamps a remembered size to the entered tool maximum', () => {
    const start = initialToolState(10, 10);
    const state = run([choose('pencil')], {
      ...start,
      memory: { ...start.memory, pencil: { size: 140, opacity: 100, hardness: 100 } },
    });
    expect(state.values.size).toBe(50);
  });

  it.each<[Tool[], string]>([
    [['pencil', 'eraser', 'fill'], 'pencil'],
    [['brush', 'select', 'text'], 'brush'],
    [['eraser'], 'pen'],
    [['pencil', 'pen'], 'pen'],
  ])('after %o the last drawing tool is %s', (tools, last) => {
    expect(run(tools.map(choose)).lastDrawingTool).toBe(last);
  });
});

describe('modes', () => {
  it('choosing any tool ends liquify and path mode', () => {
    const liquify = run([{ type: 'setLiquifyOn', on: true }, choose('select')]);
    expect(liquify.liquifyOn).toBe(false);
    const path = run([{ type: 'setPathMode', on: true }, choose('pen')]);
    expect(path.pathMode).toBe(false);
  });

  it('liquify and path mode exclude each other', () => {
    expect(
      run([
        { type: 'setPathMode', on: true },
        { type: 'setLiquifyOn', on: true },
      ]),
    ).toMatchObject({ liquifyOn: true, pathMode: false });
    expect(
      run([
        { type: 'setLiquifyOn', on: true },
        { type: 'setPathMode', on: true },
      ]),
    ).toMatchObject({ liquifyOn: false, pathMode: true });
  });

  it('choosing the mirror mode that is on turns mirroring off; the origin stays', () => {
    const moved: ToolAction = { type: 'setMirrorOrigin', origin: { x: 5, y: 7 } };
    const x: ToolAction = { type: 'chooseMirror', mode: 'x' };
    const circle: ToolAction = { type: 'chooseMirror', mode: 'circle' };
    expect(run([x]).mirrorMode).toBe('x');
    expect(run([x, circle]).mirrorMode).toBe('circle');
    expect(run([x, moved, x])).toMatchObject({ mirrorMode: null, mirrorOrigin: { x: 5, y: 7 } });
  });

  it('liquify settings stay within their ranges', () => {
    const state = run([
      {
        type: 'setLiquify',
        settings: { mode: 'pinch', size: 2, pressure: 101, distortion: -3, momentum: 40.4 },
      },
    ]);
    expect(state.liquify).toEqual({
      mode: 'pinch',
      size: 8,
      pressure: 100,
      distortion: 0,
      momentum: 40,
    });
  });

  it('swap exchanges the colours', () => {
    const state = run([{ type: 'setMainColour', colour: '#123456' }, { type: 'swapColours' }]);
    expect(state).toMatchObject({ mainColour: '#ffffff', secondaryColour: '#123456' });
  });
});

describe('switching rules', () => {
  const layer = (kind: Partial<LayerInfo>): LayerInfo => ({
    id: 'layer-x',
    name: 'x',
    visible: true,
    opacity: 100,
    isBackground: false,
    isReference: false,
    isText: false,
    isShape: false,
    thumbnailUrl: '',
    revision: 0,
    ...kind,
  });

  it.each<[string, LayerInfo | null, boolean]>([
    ['no layer', null, false],
    ['a raster layer', layer({}), false],
    ['the background', layer({ isBackground: true }), false],
    ['a text layer', layer({ isText: true }), true],
    ['a shape layer', layer({ isShape: true }), true],
    ['a reference layer', layer({ isReference: true }), true],
  ])('%s locks the tools: %s', (_name, active, locked) => {
    expect(layerLocksTools(active)).toBe(locked);
  });

  it.each<[string, { id: string }[], string | null, string | null]>([
    ['keeps a brush still listed', [{ id: 'a' }, { id: 'b' }], 'b', 'b'],
    ['falls back to the first', [{ id: 'a' }, { id: 'b' }], 'gone', 'a'],
    ['takes the first when none was chosen', [{ id: 'a' }], null, 'a'],
    ['has none in an empty list', [], 'a', null],
  ])('the selected brush %s', (_name, brushes, selected, expected) => {
    expect(reconcileBrush(brushes, selected)).toBe(expected);
  });
});
