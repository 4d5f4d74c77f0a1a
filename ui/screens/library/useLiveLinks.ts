import { useEffect, useRef } from 'react';
import { onDeepLink } from '../../bridge';
import { APP_SCHEME_PREFIX } from '../../cloud/callbackUrl';
import { liveTokenFromInput } from '../../live/liveToken';

/** The first live sketch link of the program's own scheme among delivered deep links, or null. */
export function liveLinkIn(urls: unknown): string | null {
  if (!Array.isArray(urls)) return null;
  for (const url of urls) {
    if (typeof url !== 'string' || !url.startsWith(APP_SCHEME_PREFIX)) continue;
    if (liveTokenFromInput(url) !== null) return url;
  }
  return null;
}

/**
 * Calls `onLink` with each live sketch link that reaches the running program (a quillmoth:// link
 * opened in the browser or with xdg-open). The user still confirms the join.
 */
export function useLiveLinks(onLink: (link: string) => void): void {
  const latest = useRef(onLink);
  useEffect(() => {
    latest.current = onLink;
  }, [onLink]);
  useEffect(
    () =>
      onDeepLink((urls) => {
        const link = liveLinkIn(urls);
        if (link !== null) latest.current(link);
      }),
    [],
  );
}
