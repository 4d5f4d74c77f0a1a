import { createHash, randomBytes } from 'node:crypto';
import { readFileSync, statSync } from 'node:fs';
import path from 'node:path';
import { describe, expect, it } from 'vitest';
import {
  client,
  publishableKey,
  serviceClient,
  backendForFile,
  startBackend,
  uniqueEmail,
} from './backend';

const backend = backendForFile();

const base64url = (bytes: Buffer) => bytes.toString('base64url');

describe('e-mail and password', () => {
  it('signs up with a session, signs in, reads and updates the user, refreshes and signs out', async () => {
    const supabase = client(backend);
    const email = uniqueEmail();
    const signUp = await supabase.auth.signUp({
      email,
      password: 'secret-pw',
      options: { data: { full_name: 'Ada Lovelace' } },
    });
    expect(signUp.error).toBeNull();
    expect(signUp.data.session?.access_token).toBeTruthy();
    expect(signUp.data.user?.email).toBe(email);
    expect(signUp.data.user?.user_metadata.full_name).toBe('Ada Lovelace');

    const fresh = client(backend);
    const signIn = await fresh.auth.signInWithPassword({
      email,
      password: 'secret-pw',
    });
    expect(signIn.error).toBeNull();
    const firstRefresh = signIn.data.session!.refresh_token;

    const user = await fresh.auth.getUser();
    expect(user.data.user?.id).toBe(signUp.data.user?.id);

    const updated = await fresh.auth.updateUser({ data: { theme: 'dark' } });
    expect(updated.error).toBeNull();
    expect(updated.data.user?.user_metadata).toMatchObject({
      full_name: 'Ada Lovelace',
      theme: 'dark',
    });

    const refreshed = await fresh.auth.refreshSession();
    expect(refreshed.error).toBeNull();
    expect(refreshed.data.session?.refresh_token).not.toBe(firstRefresh);

    // Refresh tokens are single use; showing a used one again ends that session.
    const replay = await client(backend).auth.refreshSession({
      refresh_token: firstRefresh,
    });
    expect(replay.error?.message).toBe('Invalid Refresh Token: Already Used');
    expect((await fresh.auth.getUser()).error).not.toBeNull();

    const again = client(backend);
    await again.auth.signInWithPassword({ email, password: 'secret-pw' });
    const token = (await again.auth.getSession()).data.session!.access_token;
    expect((await again.auth.signOut()).error).toBeNull();
    const afterSignOut = await client(backend).auth.getUser(token);
    expect(afterSignOut.error).not.toBeNull();
  });

  it('answers the errors the sign-in screen shows', async () => {
    const supabase = client(backend);
    const email = uniqueEmail();
    await supabase.auth.signUp({ email, password: 'secret-pw' });
    const cases: Array<[string, () => Promise<{ error: { message: string } | null }>, string]> = [
      [
        'wrong password',
        () =>
          client(backend).auth.signInWithPassword({
            email,
            password: 'nope-nope',
          }),
        'Invalid login credentials',
      ],
      [
        'unknown e-mail',
        () =>
          client(backend).auth.signInWithPassword({
            email: uniqueEmail(),
            password: 'whatever',
          }),
        'Invalid login credentials',
      ],
      [
        'taken e-mail',
        () => client(backend).auth.signUp({ email, password: 'secret-pw' }),
        'User already registered',
      ],
      [
        'short password',
        () =>
          client(backend).auth.signUp({
            email: uniqueEmail(),
            password: '123',
          }),
        'Password should be at least 6 characters.',
      ],
      [
        'bad e-mail',
        () =>
          client(backend).auth.signUp({
            email: 'not-an-address',
            password: 'secret-pw',
          }),
        'Unable to validate email address: invalid format',
      ],
    ];
    for (const [name, call, message] of cases) {
      const { error } = await call();
      expect(error?.message, name).toBe(message);
    }
  });

  it('refuses requests without the publishable key', async () => {
    const response = await fetch(`${backend.url}/auth/v1/token?grant_type=password`, {
      method: 'POST',
      headers: { 'content-type': 'application/json' },
      body: JSON.stringify({ email: 'a@b.c', password: 'secret-pw' }),
    });
    expect(response.status).toBe(401);
  });

  it('keeps its secrets in a file only its owner can read', () => {
    for (const file of ['secrets.json', 'publishing.env']) {
      expect(statSync(path.join(backend.dataDir, file)).mode & 0o777, file).toBe(0o600);
    }
    const settings = readFileSync(path.join(backend.dataDir, 'publishing.env'), 'utf8');
    expect(settings).toContain(`NEXT_PUBLIC_SUPABASE_URL=${backend.url}\n`);
    expect(settings).toContain(`SUPABASE_SERVICE_ROLE_KEY=${backend.serviceKey}\n`);
  });
});

describe('sign-up with e-mail confirmation', () => {
  it('answers no session, mails a link, and signs in once the link is opened', async () => {
    const confirming = await startBackend(['--confirm-email']);
    try {
      const email = uniqueEmail('confirm');
      const signUp = await client(confirming).auth.signUp({
        email,
        password: 'secret-pw',
      });
      expect(signUp.error).toBeNull();
      expect(signUp.data.session).toBeNull();
      expect(signUp.data.user?.email).toBe(email);

      const before = await client(confirming).auth.signInWithPassword({
        email,
        password: 'secret-pw',
      });
      expect(before.error?.message).toBe('Email not confirmed');

      const mailbox = await (
        await fetch(`${confirming.url}/auth/v1/mailbox`, {
          headers: { apikey: confirming.serviceKey },
        })
      ).text();
      const link = /href="([^"]+)"/.exec(mailbox)?.[1]?.replaceAll('&amp;', '&');
      expect(link).toContain('/auth/v1/verify?type=signup&token=');
      const confirmed = await fetch(link!);
      expect(confirmed.status).toBe(200);
      expect(await confirmed.text()).toContain('E-mail confirmed');

      const after = await client(confirming).auth.signInWithPassword({
        email,
        password: 'secret-pw',
      });
      expect(after.error).toBeNull();
      expect((await fetch(link!)).status).toBe(404);
    } finally {
      await confirming.stop();
    }
  });
});

describe('Google sign-in with PKCE', () => {
  const redirect = 'http://127.0.0.1:19847/callback';

  async function authorize(challenge: string, method: string, redirectTo = redirect) {
    const query = new URLSearchParams({
      provider: 'google',
      redirect_to: redirectTo,
      code_challenge: challenge,
      code_challenge_method: method,
    });
    return fetch(`${backend.url}/auth/v1/authorize?${query}`);
  }

  async function consent(challenge: string, method: string, email: string) {
    const response = await fetch(`${backend.url}/auth/v1/authorize/consent`, {
      method: 'POST',
      headers: { 'content-type': 'application/x-www-form-urlencoded' },
      body: new URLSearchParams({
        redirect_to: redirect,
        code_challenge: challenge,
        code_challenge_method: method,
        name: 'Grace Hopper',
        email,
        password: 'google-secret',
      }),
      redirect: 'manual',
    });
    expect(response.status).toBe(303);
    const location = new URL(response.headers.get('location')!);
    expect(`${location.origin}${location.pathname}`).toBe(redirect);
    return location.searchParams.get('code')!;
  }

  async function exchange(code: string, verifier: string) {
    const response = await fetch(`${backend.url}/auth/v1/token?grant_type=pkce`, {
      method: 'POST',
      headers: {
        apikey: publishableKey,
        Authorization: `Bearer ${publishableKey}`,
        'Content-Type': 'application/json',
      },
      body: JSON.stringify({ auth_code: code, code_verifier: verifier }),
    });
    return {
      status: response.status,
      body: (await response.json()) as Record<string, unknown>,
    };
  }

  it('shows the consent page, redirects with a code and exchanges it once (S256 and plain)', async () => {
    for (const method of ['s256', 'plain']) {
      const verifier = base64url(randomBytes(32));
      const challenge =
        method === 's256' ? base64url(createHash('sha256').update(verifier).digest()) : verifier;
      const page = await authorize(challenge, method);
      expect(page.status).toBe(200);
      expect(await page.text()).toContain('Continue as');

      const email = uniqueEmail('google');
      const code = await consent(challenge, method, email);
      const wrong = await exchange(code, base64url(randomBytes(32)));
      expect(wrong.status).toBe(400);
      expect(wrong.body.msg).toBe('code challenge does not match previously saved code verifier');

      const secondCode = await consent(challenge, method, email);
      const good = await exchange(secondCode, verifier);
      expect(good.status).toBe(200);
      expect(good.body.access_token).toBeTruthy();
      expect(good.body.refresh_token).toBeTruthy();
      const supabase = client(backend);
      const set = await supabase.auth.setSession({
        access_token: good.body.access_token as string,
        refresh_token: good.body.refresh_token as string,
      });
      expect(set.error).toBeNull();
      expect(set.data.user?.email).toBe(email);
      expect(set.data.user?.user_metadata.full_name).toBe('Grace Hopper');

      const reused = await exchange(secondCode, verifier);
      expect(reused.status).toBe(404);
    }
  });

  it('refuses redirects outside the loopback callback, the URL scheme and the web origins', async () => {
    const challenge = base64url(randomBytes(32));
    for (const target of [
      'https://evil.example/callback',
      'http://127.0.0.1.evil.example/callback',
      '',
    ]) {
      expect((await authorize(challenge, 's256', target)).status, target).toBe(400);
    }
    expect((await authorize(challenge, 's256', 'quillmoth://auth/callback')).status).toBe(200);
  });
});

describe('admin users', () => {
  it('are served to the service credential only, and found whatever their number', async () => {
    const admin = serviceClient(backend);
    const created = await admin.auth.admin.createUser({
      email: 'stills@example.com',
      password: randomBytes(24).toString('hex'),
      email_confirm: true,
      user_metadata: { system: 'local-share-stills' },
    });
    expect(created.error).toBeNull();
    expect(created.data.user?.user_metadata.system).toBe('local-share-stills');

    const again = await admin.auth.admin.createUser({
      email: 'stills@example.com',
      email_confirm: true,
    });
    expect(again.error?.status).toBe(422);

    const page = await admin.auth.admin.listUsers({ page: 1, perPage: 1 });
    expect(page.data.users).toHaveLength(1);
    const filtered = await fetch(`${backend.url}/auth/v1/admin/users?filter=stills%40example.com`, {
      headers: {
        apikey: backend.serviceKey,
        Authorization: `Bearer ${backend.serviceKey}`,
      },
    });
    const body = (await filtered.json()) as { users: Array<{ email: string }> };
    expect(body.users.map((u) => u.email)).toEqual(['stills@example.com']);

    const asUser = await fetch(`${backend.url}/auth/v1/admin/users`, {
      headers: {
        apikey: publishableKey,
        Authorization: `Bearer ${publishableKey}`,
      },
    });
    expect(asUser.status).toBe(403);
  });
});
