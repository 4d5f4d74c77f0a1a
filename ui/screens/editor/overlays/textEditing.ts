// Rules of the in-place text editor that do not need a page.

/** For this long after opening, neither a loss of focus nor a press outside commits. */
export const TEXT_EDITOR_GRACE_MS = 500;

/** What the empty editor shows; the empty box is wide enough for all of it. */
export const TEXT_EDITOR_PLACEHOLDER = 'Type here…';

/** The editor's padding (vertical, horizontal) and border width, in screen pixels. */
const PADDING_Y = 2;
const PADDING_X = 4;
const BORDER = 1.5;
const LINE_HEIGHT = 1.25;
/** The gap between the editor and its control bar. */
const BAR_GAP = 8;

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

/** What places the editor, in document pixels except the zoom. */
export interface TextEditorPlacement {
  /** The text's start and the top of its bounds as typed. */
  x: number;
  top: number;
  /** The typed text's width, and the placeholder's in the same font (shown while empty). */
  textWidth: number;
  placeholderWidth: number;
  empty: boolean;
  lines: number;
  fontSize: number;
  zoom: number;
}

export interface ScreenBox {
  left: number;
  top: number;
  width: number;
  height: number;
}

/** The editor's box in screen pixels from the canvas's top-left corner. */
export function textEditorBox(placement: TextEditorPlacement): ScreenBox {
  const { zoom } = placement;
  const shownWidth = placement.empty
    ? Math.max(placement.textWidth, placement.placeholderWidth)
    : placement.textWidth;
  const rows = Math.max(1, placement.lines);
  return {
    left: placement.x * zoom,
    top: placement.top * zoom,
    width: textEditorWidth(shownWidth, zoom),
    height: rows * LINE_HEIGHT * placement.fontSize * zoom + 2 * (PADDING_Y + BORDER),
  };
}

/** Where the editor's control bar goes: centred, 8 pixels below the box, or above it. */
export function textEditorBarAnchor(box: ScreenBox): {
  centreX: number;
  top: number;
  above: number;
} {
  return {
    centreX: box.left + box.width / 2,
    top: box.top + box.height + BAR_GAP,
    above: box.top - BAR_GAP,
  };
}

export const TEXT_EDITOR_FRAME = {
  padding: `${PADDING_Y}px ${PADDING_X}px`,
  border: BORDER,
  lineHeight: LINE_HEIGHT,
} as const;
