/**
 * The persistent preferences in local storage. Every read parses, defaults and clamps, so a value
 * written by an older version or edited by hand can never reach a screen out of range.
 */

export const PREFERENCE_KEYS = {
  theme: 'global:theme',
  showGrid: 'global:showGrid',
  gridSize: 'global:gridSize',
  stabilize: 'global:stabilize',
  autosave: 'global:autosave',
  libraryCols: 'global:libraryCols',
  /** Obsolete; removed at sign-out and whenever the brush library loads. */
  createdBrushes: 'quillmoth:created-brushes',
} as const;

export const autosaveKey = (sketchId: string): string => `autosave:${sketchId}`;
export const updateLaterKey = (version: string): string => `quillmoth-update-later:${version}`;

/** Plain window events (no payload) that views use to tell each other about changes. */
export const WINDOW_EVENTS = {
  themePrefsChange: 'themeprefschange',
  libraryPrefsChange: 'libraryprefschange',
  userBrushesUpdated: 'quillmoth:user-brushes-updated',
  userFontsUpdated: 'quillmoth:user-fonts-updated',
} as const;

/** The storage the preferences live in; the web view's local storage unless a test gives one. */
export type PreferenceStorage = Pick<Storage, 'getItem' | 'setItem' | 'removeItem'>;

export function defaultStorage(): PreferenceStorage | null {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    // Storage can be refused (privacy settings); preferences then keep their defaults.
    return null;
  }
}

function read(key: string, storage: PreferenceStorage | null): string | null {
  try {
    return storage?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

function write(key: string, value: string, storage: PreferenceStorage | null): void {
  try {
    storage?.setItem(key, value);
  } catch {
    // A full or refused storage keeps the old value; the setting applies until the next start.
  }
}

/** A base-10 integer; the default when missing or not a number; clamped into [min, max]. */
export function parseClampedInt(
  raw: string | null,
  fallback: number,
  min: number,
  max: number,
): number {
  const parsed = raw === null ? Number.NaN : Number.parseInt(raw, 10);
  if (Number.isNaN(parsed)) return fallback;
  return Math.min(max, Math.max(min, parsed));
}

interface IntRange {
  key: string;
  fallback: number;
  min: number;
  max: number;
}

const GRID_SIZE: IntRange = { key: PREFERENCE_KEYS.gridSize, fallback: 20, min: 8, max: 80 };
const STABILIZE: IntRange = { key: PREFERENCE_KEYS.stabilize, fallback: 0, min: 0, max: 100 };
const LIBRARY_COLS: IntRange = { key: PREFERENCE_KEYS.libraryCols, fallback: 4, min: 2, max: 6 };

function readInt(range: IntRange, storage: PreferenceStorage | null): number {
  return parseClampedInt(read(range.key, storage), range.fallback, range.min, range.max);
}

function writeInt(range: IntRange, value: number, storage: PreferenceStorage | null): void {
  write(
    range.key,
    String(parseClampedInt(String(value), range.fallback, range.min, range.max)),
    storage,
  );
}

export type ThemePreference = 'light' | 'dark' | 'system';

export function parseThemePreference(raw: string | null): ThemePreference {
  return raw === 'dark' || raw === 'system' || raw === 'light' ? raw : 'light';
}

export function readThemePreference(storage = defaultStorage()): ThemePreference {
  return parseThemePreference(read(PREFERENCE_KEYS.theme, storage));
}

export function writeThemePreference(value: ThemePreference, storage = defaultStorage()): void {
  write(PREFERENCE_KEYS.theme, value, storage);
}

export const readShowGrid = (storage = defaultStorage()): boolean =>
  read(PREFERENCE_KEYS.showGrid, storage) === '1';
export const writeShowGrid = (show: boolean, storage = defaultStorage()): void =>
  write(PREFERENCE_KEYS.showGrid, show ? '1' : '0', storage);

export const readGridSize = (storage = defaultStorage()): number => readInt(GRID_SIZE, storage);
export const writeGridSize = (size: number, storage = defaultStorage()): void =>
  writeInt(GRID_SIZE, size, storage);

export const readStabilize = (storage = defaultStorage()): number => readInt(STABILIZE, storage);
export const writeStabilize = (amount: number, storage = defaultStorage()): void =>
  writeInt(STABILIZE, amount, storage);

export const readGlobalAutosave = (storage = defaultStorage()): boolean =>
  read(PREFERENCE_KEYS.autosave, storage) !== '0';
export const writeGlobalAutosave = (on: boolean, storage = defaultStorage()): void =>
  write(PREFERENCE_KEYS.autosave, on ? '1' : '0', storage);

/** The per-sketch auto-save switch; the global switch decides for a sketch without one. */
export function readSketchAutosave(sketchId: string | null, storage = defaultStorage()): boolean {
  const own = sketchId === null ? null : read(autosaveKey(sketchId), storage);
  if (own === null) return readGlobalAutosave(storage);
  return own !== '0';
}
export const writeSketchAutosave = (
  sketchId: string,
  on: boolean,
  storage = defaultStorage(),
): void => write(autosaveKey(sketchId), on ? '1' : '0', storage);

export const readLibraryCols = (storage = defaultStorage()): number =>
  readInt(LIBRARY_COLS, storage);

/** Stores sketches per row and tells the library screen. */
export function setLibraryCols(cols: number, storage = defaultStorage()): void {
  writeInt(LIBRARY_COLS, cols, storage);
  globalThis.dispatchEvent?.(new Event(WINDOW_EVENTS.libraryPrefsChange));
}

export const isUpdatePostponed = (version: string, storage = defaultStorage()): boolean =>
  read(updateLaterKey(version), storage) === '1';
export const postponeUpdate = (version: string, storage = defaultStorage()): void =>
  write(updateLaterKey(version), '1', storage);

export function removeObsoleteCreatedBrushes(storage = defaultStorage()): void {
  try {
    storage?.removeItem(PREFERENCE_KEYS.createdBrushes);
  } catch {
    // Nothing to do: the key is never read.
  }
}
