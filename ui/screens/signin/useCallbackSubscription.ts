import { useEffect, useRef } from 'react';
import { currentDeepLinks, onDeepLink, onOauthCallback } from '../../bridge';
import { GOOGLE_FAILED } from '../../cloud/googleSignIn';
import { googleSignIn } from '../../cloud/signIn';

/**
 * While the sign-in screen is shown, hands every callback URL (loopback listener event, the deep
 * links that opened the program and later ones) to the Google flow, and reports its failures.
 */
export function useCallbackSubscription(onFailure: (message: string) => void): void {
  const report = useRef(onFailure);
  useEffect(() => {
    report.current = onFailure;
  }, [onFailure]);

  useEffect(() => {
    let active = true;
    const handle = (url: unknown) => {
      if (!active || typeof url !== 'string') return;
      googleSignIn()
        .handleCallback(url)
        .catch((failure: unknown) => {
          if (!active) return;
          const message = failure instanceof Error ? failure.message : '';
          report.current(message || GOOGLE_FAILED);
        });
    };
    const handleAll = (urls: unknown) => {
      if (Array.isArray(urls)) urls.forEach(handle);
    };
    const stopCallbacks = onOauthCallback(handle);
    let stopDeepLinks: () => void = () => undefined;
    currentDeepLinks()
      .then(handleAll)
      .catch(() => undefined)
      .finally(() => {
        if (active) stopDeepLinks = onDeepLink(handleAll);
      });
    return () => {
      active = false;
      stopCallbacks();
      stopDeepLinks();
    };
  }, []);
}
