/**
 * The pure rules of saving a sketch from the editor: when auto-save is on, when a title change or
 * an edit leads to a save, and how titles and error texts are shown.
 */
import { autosaveKey, type PreferenceStorage } from '../../shell/preferences';
import type { SketchLaunch } from '../../shell/launch';

export const UNTITLED_SKETCH = 'Untitled sketch';
export const TITLE_MAX_LENGTH = 60;
export const TITLE_SAVE_DELAY_MS = 800;
export const EDIT_SAVE_DELAY_MS = 500;
export const SAVED_STATUS_MS = 2000;
export const SAVE_AGAIN_DELAY_MS = 100;
export const SAVE_FAILED_LOG = 'Save failed';
export const SAVE_FAILED_TEXT = 'Could not save sketch.';

export type SaveStatus = 'idle' | 'saved' | 'error';

/** What a save needs to know about the launch it belongs to. */
export type SaveLaunch = Pick<
  SketchLaunch,
  'sketchId' | 'title' | 'storage' | 'width' | 'height' | 'isCollabGuest'
>;

export const isGuest = (launch: Pick<SketchLaunch, 'isCollabGuest'>): boolean =>
  launch.isCollabGuest === true;

function readKey(storage: PreferenceStorage | null, key: string): string | null {
  try {
    return storage?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

/**
 * Whether auto-save starts on: never for a guest; for a stored sketch unless its own switch holds
 * "0"; for a new sketch as the global switch says (on unless "0").
 */
export function initialAutosave(
  launch: Pick<SketchLaunch, 'sketchId' | 'isCollabGuest'>,
  storage: PreferenceStorage | null,
): boolean {
  if (isGuest(launch)) return false;
  if (launch.sketchId !== null) return readKey(storage, autosaveKey(launch.sketchId)) !== '0';
  return readKey(storage, 'global:autosave') !== '0';
}

/** The auto-save tip hangs under the button for a new sketch only (and never for a guest). */
export const showsAutosaveTip = (launch: Pick<SketchLaunch, 'sketchId' | 'isCollabGuest'>) =>
  launch.sketchId === null && !isGuest(launch);

/** The title the editor starts with. */
export const initialTitle = (launch: Pick<SketchLaunch, 'title'>): string =>
  launch.title || UNTITLED_SKETCH;

/**
 * A title change leads to a save once the sketch is stored, for its owner, when the title differs
 * from the one last stored (at first the launch's).
 */
export function titleChangeSaves(options: {
  sketchId: string | null;
  guest: boolean;
  title: string;
  storedTitle: string;
}): boolean {
  return options.sketchId !== null && !options.guest && options.title !== options.storedTitle;
}

/** What the title field turns into when editing ends by Enter or by leaving it. */
export const finishedTitle = (text: string): string =>
  text.trim() === '' ? UNTITLED_SKETCH : text;

/** Every keystroke is kept, up to the field's limit. */
export const typedTitle = (text: string): string => [...text].slice(0, TITLE_MAX_LENGTH).join('');

/** The text shown for a failed save: the error's own words, or the fixed sentence. */
export function saveErrorText(error: unknown): string {
  if (error instanceof Error && error.message) return error.message;
  // The host's commands reject with their error text itself.
  if (typeof error === 'string' && error) return error;
  if (typeof error === 'object' && error !== null && 'message' in error) {
    const { message } = error as { message: unknown };
    if (typeof message === 'string' && message) return message;
  }
  return SAVE_FAILED_TEXT;
}

/** The size of the content in bytes, as stored: its UTF-8 length. */
export const utf8Length = (text: string): number => new TextEncoder().encode(text).length;
