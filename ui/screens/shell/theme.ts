import {
  defaultStorage,
  readThemePreference,
  WINDOW_EVENTS,
  writeThemePreference,
  type PreferenceStorage,
  type ThemePreference,
} from './preferences';

export type ResolvedTheme = 'light' | 'dark';

export const DARK_QUERY = '(prefers-color-scheme: dark)';
export const THEME_COOKIE = 'quillmoth-theme';

export function resolveTheme(preference: ThemePreference, systemDark: boolean): ResolvedTheme {
  if (preference === 'system') return systemDark ? 'dark' : 'light';
  return preference;
}

export function systemPrefersDark(): boolean {
  try {
    return globalThis.matchMedia?.(DARK_QUERY).matches ?? false;
  } catch {
    return false;
  }
}

/** The cookie that mirrors the preference (read by the web application on the same origin). */
export function themeCookie(preference: ThemePreference): string {
  return `${THEME_COOKIE}=${preference}; path=/; max-age=31536000; samesite=lax`;
}

export function applyTheme(theme: ResolvedTheme, root: HTMLElement): void {
  root.classList.toggle('dark', theme === 'dark');
  root.style.colorScheme = theme;
}

/** Local storage and the cookie mirror. */
export function storeThemePreference(
  preference: ThemePreference,
  storage: PreferenceStorage | null = defaultStorage(),
): void {
  writeThemePreference(preference, storage);
  if (typeof document !== 'undefined') document.cookie = themeCookie(preference);
}

/** Reads the preference, stores it back (replacing an invalid one) and applies it. */
export function syncTheme(storage: PreferenceStorage | null = defaultStorage()): void {
  const preference = readThemePreference(storage);
  storeThemePreference(preference, storage);
  applyTheme(resolveTheme(preference, systemPrefersDark()), document.documentElement);
}

/** Used by Preferences: stores, applies, then tells every listener. */
export function setThemePreference(preference: ThemePreference): void {
  storeThemePreference(preference);
  applyTheme(resolveTheme(preference, systemPrefersDark()), document.documentElement);
  window.dispatchEvent(new Event(WINDOW_EVENTS.themePrefsChange));
}
