export { matchShortcut, isTextEntryTarget } from './shortcutTable';
export type { KeyPress, ShortcutAction, ShortcutMatch, ShortcutState } from './shortcutTable';
export { useShortcuts } from './useShortcuts';
export type { ShortcutHandlers } from './useShortcuts';
export { runShortcut } from './runShortcut';
export type { ShortcutContext, TextEdit } from './runShortcut';
