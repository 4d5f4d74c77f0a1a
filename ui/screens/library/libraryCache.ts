/**
 * What the library screen keeps in memory between visits. Cleared when the session ends, so the
 * next user never sees the last one's sketches.
 */
const cache = new Map<string, unknown>();

export const libraryCache = {
  get: <T>(key: string): T | undefined => cache.get(key) as T | undefined,
  set: (key: string, value: unknown): void => void cache.set(key, value),
  clear: (): void => cache.clear(),
};
