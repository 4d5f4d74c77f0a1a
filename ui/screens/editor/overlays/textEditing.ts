// Rules of the in-place text editor that do not need a page.

/** For this long after opening, neither a loss of focus nor a press outside commits. */
export const TEXT_EDITOR_GRACE_MS = 500;

export function withinGrace(openedAt: number, now: number): boolean {
  return now - openedAt < TEXT_EDITOR_GRACE_MS;
}

export type TextEditorKeyAction = 'commit' | 'cancel' | 'newline' | 'type';

/** Enter commits, Shift+Enter breaks the line, Escape cancels. */
export function textEditorKey(
  key: string,
  shift: boolean,
  composing: boolean,
): TextEditorKeyAction {
  if (composing) return 'type';
  if (key === 'Escape') return 'cancel';
  if (key === 'Enter') return shift ? 'newline' : 'commit';
  return 'type';
}

/** Screen width of the editor for a text of `textWidth` document pixels. */
export function textEditorWidth(textWidth: number, zoom: number): number {
  return Math.max(32, textWidth * zoom + 12);
}
