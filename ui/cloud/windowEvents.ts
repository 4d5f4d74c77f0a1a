import { WINDOW_EVENTS } from '../shared/preferences';

/** Tells open views that the user's brush list changed; callers send it after their own change. */
export function announceUserBrushesUpdated(): void {
  globalThis.dispatchEvent?.(new Event(WINDOW_EVENTS.userBrushesUpdated));
}

/** Tells open views that the user's font list changed. */
export function announceUserFontsUpdated(): void {
  globalThis.dispatchEvent?.(new Event(WINDOW_EVENTS.userFontsUpdated));
}
