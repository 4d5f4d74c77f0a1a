// The editor's keyboard table. Rows are tried in order and the first match wins; the result says
// what to do and whether the key's default action is suppressed.
import type { Tool } from '../../../engine';

/** The fields of a key event the table reads. */
export interface KeyPress {
  key: string;
  metaKey: boolean;
  ctrlKey: boolean;
  shiftKey: boolean;
  altKey: boolean;
}

/** What the table needs to know about the editor at the moment of the key. */
export interface ShortcutState {
  pathMode: boolean;
  editingText: boolean;
  hasMarquee: boolean;
  selectedText: boolean;
  selectedShape: boolean;
}

export type ShortcutAction =
  | { kind: 'armPan' }
  | { kind: 'undo' }
  | { kind: 'redo' }
  | { kind: 'copy' }
  | { kind: 'paste' }
  | { kind: 'duplicate' }
  | { kind: 'mirror'; axis: 'horizontal' | 'vertical' }
  | { kind: 'swapColours' }
  | { kind: 'finishPath' }
  | { kind: 'placeAnchorAndFinishPath' }
  | { kind: 'cancelTextEdit' }
  | { kind: 'commitMarquee' }
  | { kind: 'commitText' }
  | { kind: 'commitShape' }
  | { kind: 'clearDrawingSelection' }
  | { kind: 'deleteMarquee' }
  | { kind: 'removeSelectedLayer' }
  | { kind: 'chooseTool'; tool: Tool };

export interface ShortcutMatch {
  action: ShortcutAction;
  preventDefault: boolean;
}

const TOOL_KEYS: Readonly<Record<string, Tool>> = {
  v: 'select',
  n: 'pen',
  p: 'pencil',
  e: 'eraser',
  f: 'fill',
  b: 'brush',
  t: 'text',
  s: 'shape',
};

const suppress = (action: ShortcutAction): ShortcutMatch => ({ action, preventDefault: true });
const allow = (action: ShortcutAction): ShortcutMatch => ({ action, preventDefault: false });

function commandRow(letter: string, shift: boolean): ShortcutAction | null {
  // Cmd+Z undoes only without Shift, so that Cmd+Shift+Z reaches its redo row.
  if (letter === 'z') return { kind: shift ? 'redo' : 'undo' };
  if (letter === 'y') return { kind: 'redo' };
  if (letter === 'c') return { kind: 'copy' };
  if (letter === 'v') return { kind: 'paste' };
  if (letter === 'd') return { kind: 'duplicate' };
  return null;
}

function escapeRow(state: ShortcutState): ShortcutMatch {
  if (state.pathMode) return suppress({ kind: 'placeAnchorAndFinishPath' });
  if (state.editingText) return allow({ kind: 'cancelTextEdit' });
  if (state.hasMarquee) return allow({ kind: 'commitMarquee' });
  if (state.selectedText) return allow({ kind: 'commitText' });
  if (state.selectedShape) return allow({ kind: 'commitShape' });
  return allow({ kind: 'clearDrawingSelection' });
}

export function matchShortcut(press: KeyPress, state: ShortcutState): ShortcutMatch | null {
  const cmd = press.metaKey || press.ctrlKey;
  const letter = press.key.length === 1 ? press.key.toLowerCase() : '';
  if (press.key === ' ') return allow({ kind: 'armPan' });
  if (cmd) {
    const action = commandRow(letter, press.shiftKey);
    return action ? suppress(action) : null;
  }
  const plain = !press.altKey;
  if (plain && press.shiftKey && (letter === 'h' || letter === 'v')) {
    if (state.hasMarquee || state.selectedShape) {
      return suppress({ kind: 'mirror', axis: letter === 'h' ? 'horizontal' : 'vertical' });
    }
  }
  if (plain && letter === 'x') return suppress({ kind: 'swapColours' });
  if (press.key === 'Enter' && state.pathMode) return suppress({ kind: 'finishPath' });
  if (press.key === 'Escape') return escapeRow(state);
  if (press.key === 'Delete' || press.key === 'Backspace') {
    if (state.hasMarquee) return suppress({ kind: 'deleteMarquee' });
    if (state.selectedText || state.selectedShape) return suppress({ kind: 'removeSelectedLayer' });
    return null;
  }
  const tool = TOOL_KEYS[letter];
  return tool ? allow({ kind: 'chooseTool', tool }) : null;
}

/** Key events typed into a text field or text area belong to that field. */
export function isTextEntryTarget(target: EventTarget | null): boolean {
  if (typeof HTMLElement === 'undefined' || !(target instanceof HTMLElement)) return false;
  if (target instanceof HTMLTextAreaElement) return true;
  if (!(target instanceof HTMLInputElement)) return target.isContentEditable;
  const nonText = ['checkbox', 'radio', 'range', 'button', 'submit', 'reset', 'color', 'file'];
  return !nonText.includes(target.type);
}
