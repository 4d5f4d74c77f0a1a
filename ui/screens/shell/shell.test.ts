import { describe, expect, it } from 'vitest';
import { editorKey, type SketchLaunch } from './launch';
import {
  parseClampedInt,
  readGridSize,
  readLibraryCols,
  readShowGrid,
  readSketchAutosave,
  readStabilize,
  readThemePreference,
  type PreferenceStorage,
} from './preferences';
import { resolveTheme, themeCookie } from './theme';

function storageWith(values: Record<string, string>): PreferenceStorage {
  const map = new Map(Object.entries(values));
  return {
    getItem: (key) => map.get(key) ?? null,
    setItem: (key, value) => void map.set(key, value),
    removeItem: (key) => void map.delete(key),
  };
}

describe('preferences', () => {
  it.each([
    { raw: null, expected: 20 },
    { raw: 'abc', expected: 20 },
    { raw: '', expected: 20 },
    { raw: '3', expected: 8 },
    { raw: '500', expected: 80 },
    { raw: '33.9', expected: 33 },
    { raw: '40px', expected: 40 },
    { raw: '-5', expected: 8 },
  ])('grid size $raw reads as $expected', ({ raw, expected }) => {
    expect(readGridSize(storageWith(raw === null ? {} : { 'global:gridSize': raw }))).toBe(
      expected,
    );
  });

  it('clamps and defaults every numeric key into its own range', () => {
    expect(readStabilize(storageWith({}))).toBe(0);
    expect(readStabilize(storageWith({ 'global:stabilize': '101' }))).toBe(100);
    expect(readLibraryCols(storageWith({}))).toBe(4);
    expect(readLibraryCols(storageWith({ 'global:libraryCols': '1' }))).toBe(2);
    expect(readLibraryCols(storageWith({ 'global:libraryCols': '9' }))).toBe(6);
    expect(parseClampedInt('0x10', 7, 0, 100)).toBe(0);
  });

  it.each([
    { stored: 'dark', expected: 'dark' },
    { stored: 'system', expected: 'system' },
    { stored: 'light', expected: 'light' },
    { stored: 'blue', expected: 'light' },
    { stored: '', expected: 'light' },
    { stored: 'DARK', expected: 'light' },
  ])('theme $stored reads as $expected', ({ stored, expected }) => {
    expect(readThemePreference(storageWith({ 'global:theme': stored }))).toBe(expected);
  });

  it('reads switches: the grid only on "1", auto-save on unless "0", per sketch first', () => {
    expect(readShowGrid(storageWith({ 'global:showGrid': 'true' }))).toBe(false);
    expect(readShowGrid(storageWith({ 'global:showGrid': '1' }))).toBe(true);
    const globalOff = storageWith({ 'global:autosave': '0', 'autosave:local-a': '1' });
    expect(readSketchAutosave('local-a', globalOff)).toBe(true);
    expect(readSketchAutosave('local-b', globalOff)).toBe(false);
    expect(readSketchAutosave(null, storageWith({ 'global:autosave': 'yes' }))).toBe(true);
    expect(readSketchAutosave('x', storageWith({ 'autosave:x': '0' }))).toBe(false);
  });

  it('keeps defaults when storage refuses access', () => {
    const refusing: PreferenceStorage = {
      getItem: () => {
        throw new Error('denied');
      },
      setItem: () => undefined,
      removeItem: () => undefined,
    };
    expect(readGridSize(refusing)).toBe(20);
    expect(readThemePreference(refusing)).toBe('light');
  });
});

describe('theme', () => {
  it('resolves system through the media query and keeps explicit choices', () => {
    expect(resolveTheme('system', true)).toBe('dark');
    expect(resolveTheme('system', false)).toBe('light');
    expect(resolveTheme('dark', false)).toBe('dark');
    expect(resolveTheme('light', true)).toBe('light');
  });

  it('mirrors the preference into a one-year lax cookie for the whole site', () => {
    expect(themeCookie('system')).toBe(
      'quillmoth-theme=system; path=/; max-age=31536000; samesite=lax',
    );
  });
});

describe('editor key', () => {
  const base: SketchLaunch = {
    width: 800,
    height: 600,
    sketchId: null,
    title: 'Untitled sketch',
    canvasData: null,
    canvasKey: null,
    sizeBytes: 0,
    storage: 'computer',
  };
  const reference = { imageDataUrl: 'data:,', imageWidth: 1, imageHeight: 1 };

  it.each([
    { launch: base, key: 'new-computer-800x600-blank' },
    { launch: { ...base, storage: 'account' as const, reference }, key: 'new-account-800x600-ref' },
    { launch: { ...base, sketchId: 'local-1' }, key: 'local-1' },
    { launch: { ...base, sketchId: 'abc', liveToken: 'tok' }, key: 'live-tok' },
    { launch: { ...base, sketchId: 'abc', liveToken: '' }, key: 'abc' },
  ])('is $key', ({ launch, key }) => {
    expect(editorKey(launch)).toBe(key);
  });
});
