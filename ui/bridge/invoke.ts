import { hostInternals } from './host';

/** The rejection of every call made outside the desktop host. */
export const NOT_IN_DESKTOP_HOST = 'Not running in the desktop app.';

/**
 * Calls a native command (or a "shell:" call) of the desktop host. Resolves with the command's
 * JSON result; rejects with the error text (a string), exactly as the host gives it.
 */
export function invoke<T>(name: string, args: Record<string, unknown> = {}): Promise<T> {
  const host = hostInternals();
  if (host === null) return Promise.reject(NOT_IN_DESKTOP_HOST);
  return host.invoke(name, args).then(
    (value) => value as T,
    (error: unknown) => {
      throw typeof error === 'string' ? error : String(error);
    },
  );
}
