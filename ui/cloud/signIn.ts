import { clearOauthPkce, isDesktopHost, loadOauthPkce, openUrl, saveOauthPkce } from '../bridge';
import { backend, backendUrl, publishableKey } from './backendClient';
import { GoogleSignIn } from './googleSignIn';
import { removeObsoleteCreatedBrushes } from '../shared/preferences';

let flow: GoogleSignIn | null = null;

/** The page's one Google sign-in flow, wired to the host and the backend client. */
export function googleSignIn(): GoogleSignIn {
  flow ??= new GoogleSignIn({
    backendUrl,
    publishableKey,
    randomBytes: (bytes) => crypto.getRandomValues(bytes),
    subtle: globalThis.crypto?.subtle,
    fetch: (input, init) => globalThis.fetch(input, init),
    openBrowser: async (url) => {
      try {
        await openUrl(url);
      } catch (failure) {
        // The host rejects with its message as a plain string.
        throw new Error(typeof failure === 'string' ? failure : String(failure ?? ''));
      }
    },
    setSession: async (tokens) => {
      const { error } = await backend().auth.setSession(tokens);
      return error ? error.message : null;
    },
    saveVerifier: (verifier) => saveOauthPkce(verifier),
    clearVerifier: () => clearOauthPkce(),
    loadVerifier: () => (isDesktopHost() ? loadOauthPkce() : Promise.resolve(null)),
  });
  return flow;
}

/** E-mail sign-in; the backend client's error message, or null on success. */
export async function signInWithEmail(email: string, password: string): Promise<string | null> {
  const { error } = await backend().auth.signInWithPassword({ email, password });
  return error ? error.message : null;
}

export type SignUpOutcome = { error: string } | { needsConfirmation: boolean };

/** E-mail sign-up; without a session in the answer the address must be confirmed first. */
export async function signUpWithEmail(email: string, password: string): Promise<SignUpOutcome> {
  const { data, error } = await backend().auth.signUp({ email, password });
  if (error) return { error: error.message };
  return { needsConfirmation: data.session === null };
}

/** Signs out and removes what this user left in local storage that nobody reads any more. */
export async function signOut(): Promise<void> {
  removeObsoleteCreatedBrushes();
  const { error } = await backend().auth.signOut();
  if (error) throw new Error(error.message);
}
