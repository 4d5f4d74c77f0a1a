import { authorizeUrl, callbackParameters, isCallbackUrl } from './callbackUrl';
import { makeChallenge, makeVerifier } from './pkce';

export const GOOGLE_FAILED = 'Google sign-in failed.';
export const SIGN_IN_EXPIRED = 'Sign-in expired. Try Google again.';
export const BROWSER_FAILED = 'Could not open the browser to sign in.';
export const UNSUPPORTED_PROVIDER = 'Unsupported sign-in provider.';

export interface TokenPair {
  access_token: string;
  refresh_token: string;
}

/** Everything the flow reaches outside itself; the page's real ones or a test's. */
export interface GoogleSignInDeps {
  backendUrl: string;
  publishableKey: string;
  randomBytes: (bytes: Uint8Array) => Uint8Array;
  subtle: SubtleCrypto | undefined;
  fetch: typeof fetch;
  /** Opens the default browser; rejects with the opener's message. */
  openBrowser: (url: string) => Promise<void>;
  /** Hands a session to the backend client; resolves with its error message, if any. */
  setSession: (tokens: TokenPair) => Promise<string | null>;
  saveVerifier: (verifier: string) => Promise<void>;
  clearVerifier: () => Promise<void>;
  /** The verifier stored by an earlier load of the page, or null. */
  loadVerifier: () => Promise<string | null>;
}

/** A failure whose text is shown in the sign-in screen's error line. */
export class SignInError extends Error {}

function firstText(answer: Record<string, unknown>, names: readonly string[]): string | null {
  for (const name of names) {
    const value = answer[name];
    if (typeof value === 'string' && value !== '') return value;
  }
  return null;
}

/** Google sign-in through the system browser with PKCE; one per loaded page. */
export class GoogleSignIn {
  private verifier: string | null = null;
  private pending = false;

  constructor(private readonly deps: GoogleSignInDeps) {}

  get isPending(): boolean {
    return this.pending;
  }

  async start(provider: string): Promise<void> {
    if (provider !== 'google') throw new SignInError(UNSUPPORTED_PROVIDER);
    this.forget();
    const verifier = makeVerifier(this.deps.randomBytes);
    const { challenge, method } = await makeChallenge(verifier, this.deps.subtle);
    this.remember(verifier);
    this.pending = true;
    try {
      await this.deps.openBrowser(authorizeUrl(this.deps.backendUrl, challenge, method));
    } catch (failure) {
      const message = failure instanceof Error ? failure.message : String(failure ?? '');
      throw new SignInError(message || BROWSER_FAILED);
    }
  }

  /**
   * Handles a URL from the loopback listener or a deep link. Resolves when it was ignored or
   * signed in; rejects with a SignInError to show.
   */
  async handleCallback(url: string): Promise<void> {
    if (!isCallbackUrl(url)) return;
    if (!this.pending && this.verifier === null && !(await this.adoptStoredVerifier())) return;
    const parameters = callbackParameters(url);
    const error = parameters.get('error_description') ?? parameters.get('error');
    if (error !== undefined) {
      this.forget();
      throw new SignInError(error || GOOGLE_FAILED);
    }
    const accessToken = parameters.get('access_token');
    const refreshToken = parameters.get('refresh_token');
    if (accessToken && refreshToken) {
      const failure = await this.deps.setSession({
        access_token: accessToken,
        refresh_token: refreshToken,
      });
      this.forget();
      if (failure) throw new SignInError(failure);
      return;
    }
    const code = parameters.get('code');
    if (!code) return;
    const verifier = this.verifier;
    if (verifier === null) {
      this.forget();
      throw new SignInError(SIGN_IN_EXPIRED);
    }
    await this.exchange(code, verifier);
    // Only the attempt that is still current ends the flow; a newer attempt keeps waiting.
    if (this.verifier === verifier) this.forget();
  }

  /**
   * After a reload the page has no verifier in memory, but a sign-in started before it may
   * still come back: the host kept the verifier.
   */
  private async adoptStoredVerifier(): Promise<boolean> {
    const stored = await this.deps.loadVerifier().catch(() => null);
    // A sign-in started while the store was being read wins over the stored verifier.
    if (this.verifier !== null || this.pending) return true;
    if (!stored) return false;
    this.verifier = stored;
    this.pending = true;
    return true;
  }

  private async exchange(code: string, verifier: string): Promise<void> {
    const { backendUrl, publishableKey } = this.deps;
    let answer: Record<string, unknown> = {};
    let ok = false;
    try {
      const response = await this.deps.fetch(`${backendUrl}/auth/v1/token?grant_type=pkce`, {
        method: 'POST',
        headers: {
          apikey: publishableKey,
          Authorization: `Bearer ${publishableKey}`,
          'Content-Type': 'application/json',
        },
        body: JSON.stringify({ auth_code: code, code_verifier: verifier }),
      });
      ok = response.ok;
      const parsed = (await response.json()) as unknown;
      if (typeof parsed === 'object' && parsed !== null) answer = parsed as Record<string, unknown>;
    } catch (failure) {
      throw new SignInError(
        failure instanceof Error && failure.message ? failure.message : GOOGLE_FAILED,
      );
    }
    const accessToken = answer.access_token;
    const refreshToken = answer.refresh_token;
    if (!ok || typeof accessToken !== 'string' || typeof refreshToken !== 'string') {
      throw new SignInError(
        firstText(answer, ['error_description', 'msg', 'message', 'error']) ?? GOOGLE_FAILED,
      );
    }
    const failure = await this.deps.setSession({
      access_token: accessToken,
      refresh_token: refreshToken,
    });
    if (failure) throw new SignInError(failure);
  }

  private remember(verifier: string): void {
    this.verifier = verifier;
    void this.deps.saveVerifier(verifier).catch(() => undefined);
  }

  /** Ends the flow: no verifier in memory or in the host's store. */
  forget(): void {
    this.verifier = null;
    this.pending = false;
    void this.deps.clearVerifier().catch(() => undefined);
  }
}
