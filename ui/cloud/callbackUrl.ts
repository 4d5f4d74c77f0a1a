/** The loopback address the browser returns to after Google sign-in. */
export const REDIRECT_URL = 'http://127.0.0.1:19847/callback';
export const APP_SCHEME_PREFIX = 'quillmoth://';

/** Whether a URL is a sign-in callback: the app's own scheme or the loopback /callback path. */
export function isCallbackUrl(url: string): boolean {
  if (url.startsWith(APP_SCHEME_PREFIX)) return true;
  try {
    const parsed = new URL(url);
    return (
      (parsed.hostname === '127.0.0.1' || parsed.hostname === 'localhost') &&
      parsed.pathname === '/callback'
    );
  } catch {
    return false;
  }
}

/** Query parameters, then fragment parameters; a fragment value wins over a query value. */
export function callbackParameters(url: string): Map<string, string> {
  const hashAt = url.indexOf('#');
  const beforeHash = hashAt < 0 ? url : url.slice(0, hashAt);
  const fragment = hashAt < 0 ? '' : url.slice(hashAt + 1);
  const queryAt = beforeHash.indexOf('?');
  const query = queryAt < 0 ? '' : beforeHash.slice(queryAt + 1);
  const parameters = new Map<string, string>();
  for (const part of [query, fragment]) {
    for (const [name, value] of new URLSearchParams(part)) parameters.set(name, value);
  }
  return parameters;
}

/** The authorize URL of the backend for Google with the PKCE challenge. */
export function authorizeUrl(backendUrl: string, challenge: string, method: string): string {
  const query = new URLSearchParams({
    provider: 'google',
    redirect_to: REDIRECT_URL,
    code_challenge: challenge,
    code_challenge_method: method,
  });
  return `${backendUrl}/auth/v1/authorize?${query.toString()}`;
}
