import { webcrypto } from 'node:crypto';
import { describe, expect, it } from 'vitest';
import { authorizeUrl, callbackParameters, isCallbackUrl } from './callbackUrl';
import {
  BROWSER_FAILED,
  GoogleSignIn,
  SIGN_IN_EXPIRED,
  UNSUPPORTED_PROVIDER,
  type GoogleSignInDeps,
  type TokenPair,
} from './googleSignIn';

const BACKEND = 'https://project.example';
const CB = 'http://127.0.0.1:19847/callback';

interface Harness {
  flow: GoogleSignIn;
  opened: string[];
  sessions: TokenPair[];
  exchanges: { url: string; body: unknown; headers: Record<string, string> }[];
  store: { value: string | null };
}

function harness(overrides: Partial<GoogleSignInDeps> = {}, exchangeAnswer?: () => Response) {
  const h: Omit<Harness, 'flow'> = {
    opened: [],
    sessions: [],
    exchanges: [],
    store: { value: null },
  };
  const deps: GoogleSignInDeps = {
    backendUrl: BACKEND,
    publishableKey: 'pk',
    randomBytes: (bytes) => webcrypto.getRandomValues(bytes),
    subtle: webcrypto.subtle as SubtleCrypto,
    fetch: (async (input: string | URL | Request, init?: RequestInit) => {
      h.exchanges.push({
        url: String(input),
        body: JSON.parse(String(init?.body)),
        headers: init?.headers as Record<string, string>,
      });
      return exchangeAnswer
        ? exchangeAnswer()
        : Response.json({ access_token: 'a', refresh_token: 'r' });
    }) as typeof fetch,
    openBrowser: async (url) => void h.opened.push(url),
    setSession: async (tokens) => {
      h.sessions.push(tokens);
      return null;
    },
    saveVerifier: async (v) => void (h.store.value = v),
    clearVerifier: async () => void (h.store.value = null),
    loadVerifier: async () => h.store.value,
    ...overrides,
  };
  return { ...h, flow: new GoogleSignIn(deps) };
}

function startedVerifier(h: Omit<Harness, 'flow'>): string {
  return h.store.value ?? '';
}

describe('callback URLs', () => {
  it.each([
    ['quillmoth://anything', true],
    ['http://127.0.0.1:19847/callback?code=1', true],
    ['http://localhost:19847/callback#access_token=1', true],
    ['http://127.0.0.1:19847/callback/extra?code=1', false],
    ['http://example.com/callback?code=1', false],
    ['not a url', false],
  ])('%s is a callback: %s', (url, expected) => {
    expect(isCallbackUrl(url)).toBe(expected);
  });

  it('reads the query then the fragment, fragment values winning', () => {
    const parameters = callbackParameters(`${CB}?code=q&state=s#code=f&error=x%20y`);
    expect(Object.fromEntries(parameters)).toEqual({ code: 'f', state: 's', error: 'x y' });
  });

  it('builds the authorize URL with its parameters in order', () => {
    expect(authorizeUrl(BACKEND, 'ch', 's256')).toBe(
      `${BACKEND}/auth/v1/authorize?provider=google&redirect_to=http%3A%2F%2F127.0.0.1%3A19847%2Fcallback&code_challenge=ch&code_challenge_method=s256`,
    );
  });
});

describe('Google sign-in', () => {
  it('starts with a 43-character verifier, its S256 challenge and the stored verifier', async () => {
    const h = harness();
    await h.flow.start('google');
    const verifier = startedVerifier(h);
    expect(verifier).toMatch(/^[A-Za-z0-9_-]{43}$/);
    const url = new URL(h.opened[0] ?? '');
    const digest = await webcrypto.subtle.digest('SHA-256', new TextEncoder().encode(verifier));
    expect(url.searchParams.get('code_challenge')).toBe(Buffer.from(digest).toString('base64url'));
    expect(url.searchParams.get('code_challenge_method')).toBe('s256');
    expect(h.flow.isPending).toBe(true);
  });

  it('sends the verifier itself as a plain challenge without a digest service', async () => {
    const h = harness({ subtle: undefined });
    await h.flow.start('google');
    const url = new URL(h.opened[0] ?? '');
    expect(url.searchParams.get('code_challenge')).toBe(startedVerifier(h));
    expect(url.searchParams.get('code_challenge_method')).toBe('plain');
  });

  it('refuses other providers and reports the opener failure or the fixed text', async () => {
    await expect(harness().flow.start('github')).rejects.toThrow(UNSUPPORTED_PROVIDER);
    const noText = harness({ openBrowser: () => Promise.reject(new Error('')) });
    await expect(noText.flow.start('google')).rejects.toThrow(BROWSER_FAILED);
    const withText = harness({ openBrowser: () => Promise.reject(new Error('no browser')) });
    await expect(withText.flow.start('google')).rejects.toThrow('no browser');
  });

  it('exchanges a code with the verifier, then forgets it', async () => {
    const h = harness();
    await h.flow.start('google');
    const verifier = startedVerifier(h);
    await h.flow.handleCallback(`${CB}?code=abc`);
    expect(h.exchanges).toEqual([
      {
        url: `${BACKEND}/auth/v1/token?grant_type=pkce`,
        body: { auth_code: 'abc', code_verifier: verifier },
        headers: { apikey: 'pk', Authorization: 'Bearer pk', 'Content-Type': 'application/json' },
      },
    ]);
    expect(h.sessions).toEqual([{ access_token: 'a', refresh_token: 'r' }]);
    expect(h.store.value).toBeNull();
    // A second delivery of the same callback is ignored now.
    await h.flow.handleCallback(`${CB}?code=abc`);
    expect(h.exchanges).toHaveLength(1);
  });

  it('ignores callbacks when nothing was started and nothing is stored', async () => {
    const h = harness();
    await h.flow.handleCallback(`${CB}?code=abc`);
    await h.flow.handleCallback(`${CB}?error=denied`);
    expect(h.exchanges).toEqual([]);
  });

  it('accepts a callback after a reload with the verifier the host kept', async () => {
    const h = harness();
    h.store.value = 'stored-verifier';
    await h.flow.handleCallback(`${CB}?code=abc`);
    expect(h.exchanges[0]?.body).toEqual({ auth_code: 'abc', code_verifier: 'stored-verifier' });
    expect(h.sessions).toHaveLength(1);
  });

  it('fails with a fragment error and does not exchange the query code', async () => {
    const h = harness();
    await h.flow.start('google');
    await expect(
      h.flow.handleCallback(`${CB}?code=abc#error=access_denied&error_description=No%20thanks`),
    ).rejects.toThrow('No thanks');
    expect(h.exchanges).toEqual([]);
    expect(h.flow.isPending).toBe(false);
  });

  it('signs in from fragment tokens without an exchange', async () => {
    const h = harness();
    await h.flow.start('google');
    await h.flow.handleCallback(`quillmoth://auth#access_token=t1&refresh_token=t2`);
    expect(h.sessions).toEqual([{ access_token: 't1', refresh_token: 't2' }]);
    expect(h.exchanges).toEqual([]);
  });

  it('keeps waiting on a callback without a code', async () => {
    const h = harness();
    await h.flow.start('google');
    await h.flow.handleCallback(`${CB}?state=1`);
    expect(h.flow.isPending).toBe(true);
  });

  it.each([
    { answer: { error_description: 'Bad code', msg: 'm' }, status: 400, message: 'Bad code' },
    { answer: { msg: 'Expired', error: 'e' }, status: 400, message: 'Expired' },
    { answer: { error: 'invalid_grant' }, status: 400, message: 'invalid_grant' },
    { answer: {}, status: 400, message: 'Google sign-in failed.' },
    { answer: { access_token: 'a' }, status: 200, message: 'Google sign-in failed.' },
  ])('a failed exchange reports "$message" and keeps the flow', async (c) => {
    const h = harness({}, () => Response.json(c.answer, { status: c.status }));
    await h.flow.start('google');
    await expect(h.flow.handleCallback(`${CB}?code=abc`)).rejects.toThrow(c.message);
    expect(h.flow.isPending).toBe(true);
    expect(h.store.value).not.toBeNull();
  });

  it('a late code of an earlier attempt fails and leaves the new attempt waiting', async () => {
    let verifiers: string[] = [];
    const h = harness({}, () => Response.json({ error: 'invalid_grant' }, { status: 400 }));
    await h.flow.start('google');
    verifiers = [startedVerifier(h)];
    await h.flow.start('google');
    verifiers.push(startedVerifier(h));
    expect(verifiers[0]).not.toBe(verifiers[1]);
    await expect(h.flow.handleCallback(`${CB}?code=old`)).rejects.toThrow('invalid_grant');
    expect(h.exchanges[0]?.body).toEqual({ auth_code: 'old', code_verifier: verifiers[1] });
    expect(h.flow.isPending).toBe(true);
  });

  it('fails with the expiry text when a code arrives and no verifier is in memory', async () => {
    const h = harness();
    await h.flow.start('google');
    // The flow was started but its verifier is gone (a token callback of another attempt).
    (h.flow as unknown as { verifier: string | null }).verifier = null;
    await expect(h.flow.handleCallback(`${CB}?code=abc`)).rejects.toThrow(SIGN_IN_EXPIRED);
    expect(h.flow.isPending).toBe(false);
  });
});
