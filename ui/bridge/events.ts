import { hostInternals } from './host';

/** Stops listening. */
export type Unlisten = () => void;

/** Events the host sends to the page. */
export const HOST_EVENTS = {
  /** The browser came back from sign-in; payload: the full callback URL. */
  oauthCallback: 'oauth-callback',
  /** The program was asked to open URLs of its own scheme; payload: the list of URLs. */
  deepLink: 'deep-link',
  /** The window changed size or state; payload: its size in logical pixels. */
  windowResized: 'window-resized',
} as const;

/**
 * Calls `handler` with the payload of every `event` the host sends, until the answer is called.
 * Outside the host nothing is ever delivered.
 */
export function listen<T>(event: string, handler: (payload: T) => void): Unlisten {
  const host = hostInternals();
  if (host === null) return () => undefined;
  return host.listen(event, (hostEvent) => {
    handler(hostEvent.payload as T);
  });
}
