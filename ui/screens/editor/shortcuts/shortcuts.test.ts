import { describe, expect, it } from 'vitest';
import { matchShortcut, type KeyPress, type ShortcutState } from './shortcutTable';

const idle: ShortcutState = {
  pathMode: false,
  editingText: false,
  hasMarquee: false,
  selectedText: false,
  selectedShape: false,
};

function press(key: string, mods = ''): KeyPress {
  return {
    key,
    metaKey: mods.includes('meta'),
    ctrlKey: mods.includes('ctrl'),
    shiftKey: mods.includes('shift'),
    altKey: mods.includes('alt'),
  };
}

describe('keyboard table', () => {
  it.each([
    { key: ' ', mods: '', state: {}, action: 'armPan', prevent: false },
    { key: 'z', mods: 'meta', state: {}, action: 'undo', prevent: true },
    { key: 'z', mods: 'ctrl', state: {}, action: 'undo', prevent: true },
    { key: 'Z', mods: 'meta shift', state: {}, action: 'redo', prevent: true },
    { key: 'y', mods: 'ctrl', state: {}, action: 'redo', prevent: true },
    { key: 'c', mods: 'meta', state: {}, action: 'copy', prevent: true },
    { key: 'v', mods: 'ctrl', state: { hasMarquee: true }, action: 'paste', prevent: true },
    { key: 'd', mods: 'meta', state: {}, action: 'duplicate', prevent: true },
    { key: 'H', mods: 'shift', state: { hasMarquee: true }, action: 'mirror', prevent: true },
    { key: 'V', mods: 'shift', state: { selectedShape: true }, action: 'mirror', prevent: true },
    // Without a marquee or a shape, Shift+V falls through to the tool row.
    { key: 'V', mods: 'shift', state: {}, action: 'chooseTool', prevent: false },
    { key: 'H', mods: 'shift alt', state: { hasMarquee: true }, action: null, prevent: false },
    { key: 'x', mods: '', state: {}, action: 'swapColours', prevent: true },
    { key: 'x', mods: 'alt', state: {}, action: null, prevent: false },
    { key: 'Enter', mods: '', state: { pathMode: true }, action: 'finishPath', prevent: true },
    { key: 'Enter', mods: '', state: {}, action: null, prevent: false },
    {
      key: 'Escape',
      mods: '',
      state: { pathMode: true, hasMarquee: true },
      action: 'placeAnchorAndFinishPath',
      prevent: true,
    },
    {
      key: 'Escape',
      mods: '',
      state: { editingText: true, hasMarquee: true },
      action: 'cancelTextEdit',
      prevent: false,
    },
    {
      key: 'Escape',
      mods: '',
      state: { hasMarquee: true, selectedText: true },
      action: 'commitMarquee',
      prevent: false,
    },
    {
      key: 'Escape',
      mods: '',
      state: { selectedText: true, selectedShape: true },
      action: 'commitText',
      prevent: false,
    },
    {
      key: 'Escape',
      mods: '',
      state: { selectedShape: true },
      action: 'commitShape',
      prevent: false,
    },
    { key: 'Escape', mods: '', state: {}, action: 'clearDrawingSelection', prevent: false },
    {
      key: 'Delete',
      mods: '',
      state: { hasMarquee: true, selectedShape: true },
      action: 'deleteMarquee',
      prevent: true,
    },
    {
      key: 'Backspace',
      mods: '',
      state: { selectedText: true },
      action: 'removeSelectedLayer',
      prevent: true,
    },
    { key: 'Backspace', mods: '', state: {}, action: null, prevent: false },
    { key: 'b', mods: 'meta', state: {}, action: null, prevent: false },
    { key: 'q', mods: '', state: {}, action: null, prevent: false },
  ])('$mods $key with $state: $action', ({ key, mods, state, action, prevent }) => {
    const match = matchShortcut(press(key, mods), { ...idle, ...state });
    expect(match?.action.kind ?? null).toBe(action);
    expect(match?.preventDefault ?? false).toBe(prevent);
  });

  it.each([
    ['v', 'select'],
    ['N', 'pen'],
    ['p', 'pencil'],
    ['e', 'eraser'],
    ['F', 'fill'],
    ['b', 'brush'],
    ['t', 'text'],
    ['s', 'shape'],
  ])('%s chooses %s', (key, tool) => {
    expect(matchShortcut(press(key), idle)?.action).toEqual({ kind: 'chooseTool', tool });
  });
});
