import { createClient, type Session, type SupabaseClient, type User } from '@supabase/supabase-js';
import { buildSettings } from './buildSettings';

/** Settings of the build with the trailing slashes that would break appended paths removed. */
export const backendUrl = buildSettings.backendUrl.replace(/\/+$/, '');
export const publishableKey = buildSettings.publishableKey;

export const NOT_SIGNED_IN = 'Not signed in';

function makeClient(): SupabaseClient {
  return createClient(backendUrl, publishableKey, {
    auth: {
      persistSession: true,
      autoRefreshToken: true,
      // The sign-in flow handles callbacks itself; the page URL never carries a session.
      detectSessionInUrl: false,
      flowType: 'pkce',
    },
  });
}

let client: SupabaseClient | null = null;

/** The one shared backend client of the page. */
export function backend(): SupabaseClient {
  client ??= makeClient();
  return client;
}

export async function currentSession(): Promise<Session | null> {
  const { data } = await backend().auth.getSession();
  return data.session;
}

/** The current access token; fails with "Not signed in" without a session. */
export async function accessToken(): Promise<string> {
  const token = (await currentSession())?.access_token;
  if (!token) throw new Error(NOT_SIGNED_IN);
  return token;
}

/** The signed-in user as the backend verifies it; fails with "Not signed in". */
export async function signedInUser(): Promise<User> {
  const { data, error } = await backend().auth.getUser();
  if (error || !data.user) throw new Error(NOT_SIGNED_IN);
  return data.user;
}

/** Subscribes to sign-in, refresh and sign-out; the answer unsubscribes. */
export function onSessionChange(handler: (session: Session | null) => void): () => void {
  const { data } = backend().auth.onAuthStateChange((_event, session) => handler(session));
  return () => data.subscription.unsubscribe();
}
