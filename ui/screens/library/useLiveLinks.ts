import { useEffect, useRef } from 'react';
import { currentDeepLinks, onDeepLink } from '../../bridge';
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

const LAUNCH_LINK_OFFERED = 'quillmoth.launchLiveLinkOffered';

/**
 * The live link the program was started with, the first time it is asked for in this run: the
 * library mounts again after every editor visit, and the join must be offered once, not each time.
 */
export function launchLiveLinkToOffer(urls: unknown, store: Storage): string | null {
  const link = liveLinkIn(urls);
  if (link === null || store.getItem(LAUNCH_LINK_OFFERED) === link) return null;
  store.setItem(LAUNCH_LINK_OFFERED, link);
  return link;
}

/**
 * Calls `onLink` with the live sketch link the program was started with (once per run) and with
 * each live link that reaches the running program later (a quillmoth:// link opened in the
 * browser or with xdg-open). The user still confirms the join.
 */
export function useLiveLinks(onLink: (link: string) => void): void {
  const latest = useRef(onLink);
  useEffect(() => {
    latest.current = onLink;
  }, [onLink]);
  useEffect(() => {
    let active = true;
    currentDeepLinks()
      .then((urls) => {
        const link = launchLiveLinkToOffer(urls, window.sessionStorage);
        if (active && link !== null) latest.current(link);
      })
      .catch(() => undefined);
    const stop = onDeepLink((urls) => {
      const link = liveLinkIn(urls);
      if (link !== null) latest.current(link);
    });
    return () => {
      active = false;
      stop();
    };
  }, []);
}
