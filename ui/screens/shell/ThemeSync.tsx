import { useLayoutEffect } from 'react';
import { PREFERENCE_KEYS, WINDOW_EVENTS } from './preferences';
import { DARK_QUERY, syncTheme } from './theme';

/** Keeps the page's theme equal to the stored preference; renders nothing. */
export function ThemeSync() {
  // A layout effect runs before the first paint, so the page never shows the wrong theme.
  useLayoutEffect(() => {
    const resync = () => syncTheme();
    const onStorage = (event: StorageEvent) => {
      if (event.key === PREFERENCE_KEYS.theme) resync();
    };
    resync();
    const media = window.matchMedia(DARK_QUERY);
    media.addEventListener('change', resync);
    window.addEventListener(WINDOW_EVENTS.themePrefsChange, resync);
    window.addEventListener('storage', onStorage);
    return () => {
      media.removeEventListener('change', resync);
      window.removeEventListener(WINDOW_EVENTS.themePrefsChange, resync);
      window.removeEventListener('storage', onStorage);
    };
  }, []);
  return null;
}
