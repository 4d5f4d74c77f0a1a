// Attacks on identity and sign-in, each played against the real backend process.
import { randomBytes } from 'node:crypto';
import { describe, expect, it } from 'vitest';
import {
  backendForFile,
  client,
  publishableKey,
  serviceClient,
  signedInClient,
  startBackend,
  uniqueEmail,
  type Backend,
} from './backend';
import { Inbox, subscribed } from '../realtime/channelSupport';

const backend = backendForFile();
const LOOPBACK = 'http://127.0.0.1:19847/callback';
const STILL_OWNER = 'local-share-stills@quillmoth.invalid';

const challenge = () => randomBytes(32).toString('base64url');

function authorize(redirectTo = LOOPBACK) {
  const query = new URLSearchParams({
    provider: 'google',
    redirect_to: redirectTo,
    code_challenge: challenge(),
    code_challenge_method: 's256',
  });
  return fetch(`${backend.url}/auth/v1/authorize?${query}`);
}

function consent(fields: { email: string; password: string; redirectTo?: string }) {
  return fetch(`${backend.url}/auth/v1/authorize/consent`, {
    method: 'POST',
    headers: { 'content-type': 'application/x-www-form-urlencoded' },
    body: new URLSearchParams({
      redirect_to: fields.redirectTo ?? LOOPBACK,
      code_challenge: challenge(),
      code_challenge_method: 's256',
      name: 'Mallory',
      email: fields.email,
      password: fields.password,
    }),
    redirect: 'manual',
  });
}

function passwordGrant(target: Backend, email: string, password: string) {
  return fetch(`${target.url}/auth/v1/token?grant_type=password`, {
    method: 'POST',
    headers: { apikey: publishableKey, 'content-type': 'application/json' },
    body: JSON.stringify({ email, password }),
  });
}

async function signUp(email: string) {
  return client(backend).auth.signUp({ email, password: 'victim-secret' });
}

describe('the Google stand-in', () => {
  it('lists nobody and signs in only whoever proves the identity', async () => {
    const victim = uniqueEmail('victim');
    await signUp(victim);
    const google = uniqueEmail('google');
    expect((await consent({ email: google, password: 'google-secret' })).status).toBe(303);

    const page = await (await authorize()).text();
    expect(page).not.toContain(victim);
    expect(page).not.toContain(google);

    const attempts: Array<[string, string, string]> = [
      ['a password account, with its own password', victim, 'victim-secret'],
      ['a password account, upper case', victim.toUpperCase(), 'anything-at-all'],
      ['a Google identity, with a wrong password', google, 'not-the-secret'],
      ['the internal still owner', STILL_OWNER, 'anything-at-all'],
    ];
    for (const [name, email, password] of attempts) {
      const response = await consent({ email, password });
      expect(response.status, name).toBe(400);
      expect(response.headers.get('location'), name).toBeNull();
    }
    const again = await consent({ email: google, password: 'google-secret' });
    expect(new URL(again.headers.get('location')!).searchParams.get('code')).toBeTruthy();
    // The stand-in's password is Google's, not a password sign-in of the account.
    expect((await passwordGrant(backend, google, 'google-secret')).status).toBe(400);
  });
});

describe('the internal still owner', () => {
  it('cannot be registered or signed in by any route', async () => {
    for (const email of [STILL_OWNER, ` ${STILL_OWNER.toUpperCase()} `, `${STILL_OWNER}.`]) {
      const { error } = await client(backend).auth.signUp({
        email,
        password: 'taken-over',
      });
      expect(error?.code, email).toBe('email_address_invalid');
    }
    // The service makes it itself, as publishing does; its password never signs it in.
    const password = randomBytes(24).toString('hex');
    const made = await serviceClient(backend).auth.admin.createUser({
      email: STILL_OWNER,
      password,
      email_confirm: true,
      user_metadata: { system: 'local-share-stills' },
    });
    expect(made.error).toBeNull();
    const grant = await passwordGrant(backend, STILL_OWNER, password);
    expect(grant.status).toBe(400);
    expect(((await grant.json()) as { code: string }).code).toBe('invalid_credentials');
  });
});

describe('sign-up addresses', () => {
  it('are stored in one normal form and refused where the hosted service refuses them', async () => {
    const email = uniqueEmail('normal');
    await signUp(email);
    for (const variant of [email.toUpperCase(), `${email}.`, `  ${email}\t`]) {
      const { error } = await client(backend).auth.signUp({
        email: variant,
        password: 'x-secret',
      });
      expect(error?.message, variant).toBe('User already registered');
      const signIn = await passwordGrant(backend, variant, 'victim-secret');
      expect(signIn.status, variant).toBe(200);
    }
    for (const refused of [
      '<img src=x onerror=alert(1)>@example.com',
      '"<b>x</b>"@example.com',
      'ａdmin@example.com',
      'admin@exаmple.com',
      'a@-example.com',
      'a@example..com',
      'a b@example.com',
    ]) {
      const { error } = await client(backend).auth.signUp({
        email: refused,
        password: 'x-secret',
      });
      expect(error?.message, refused).toBe('Unable to validate email address: invalid format');
    }
  });
});

describe('the mailbox', () => {
  it('shows confirmation links to the service credential only, unless opened for development', async () => {
    const mailbox = (target: Backend, key?: string) =>
      fetch(`${target.url}/auth/v1/mailbox`, {
        headers: key ? { apikey: key, authorization: `Bearer ${key}` } : {},
      });
    const confirming = await startBackend(['--confirm-email']);
    try {
      expect((await mailbox(confirming)).status).toBe(401);
      expect((await mailbox(confirming, publishableKey)).status).toBe(401);
      expect((await mailbox(confirming, confirming.serviceKey)).status).toBe(200);
    } finally {
      await confirming.stop();
    }
    const open = await startBackend(['--confirm-email', '--open-mailbox']);
    try {
      expect((await mailbox(open)).status).toBe(200);
    } finally {
      await open.stop();
    }
  });
});

describe('redirect targets', () => {
  const forged = ['\r\nSet-Cookie: forged=1', '\nX: y', ' x', '\\@evil.example'];

  it('holding line breaks or blanks are refused before they reach a header', async () => {
    for (const base of [LOOPBACK, 'quillmoth://auth/callback']) {
      for (const tail of forged) {
        const target = base + tail;
        expect((await authorize(target)).status, JSON.stringify(target)).toBe(400);
        const answer = await consent({
          email: uniqueEmail('g'),
          password: 'secret-1',
          redirectTo: target,
        });
        expect(answer.status, JSON.stringify(target)).toBe(400);
        expect(answer.headers.get('set-cookie')).toBeNull();
      }
    }
  });

  it('of sign-up confirmation links are dropped when they could forge a header', async () => {
    const confirming = await startBackend(['--confirm-email']);
    try {
      const email = uniqueEmail('confirm');
      await client(confirming).auth.signUp({
        email,
        password: 'secret-pw',
        options: {
          emailRedirectTo: 'quillmoth://done\r\nSet-Cookie: forged=1',
        },
      });
      const page = await (
        await fetch(`${confirming.url}/auth/v1/mailbox`, {
          headers: { apikey: confirming.serviceKey },
        })
      ).text();
      const link = /href="([^"]+)"/.exec(page)![1]!.replaceAll('&amp;', '&');
      const confirmed = await fetch(link, { redirect: 'manual' });
      expect(confirmed.status).toBe(200);
      expect(confirmed.headers.get('set-cookie')).toBeNull();
    } finally {
      await confirming.stop();
    }
  });
});

describe('changing the password', () => {
  it('signs out every other session and stops its channels at once', async () => {
    const email = uniqueEmail('changer');
    const here = await signedInClient(backend, email);
    const elsewhere = client(backend);
    const other = await elsewhere.auth.signInWithPassword({
      email,
      password: 'correct horse',
    });
    const otherSession = other.data.session!;
    await elsewhere.realtime.setAuth(otherSession.access_token);
    const statuses = new Inbox<string>();
    const received = new Inbox<unknown>();
    elsewhere
      .channel('pw-change', { config: { broadcast: { self: false } } })
      .on('broadcast', { event: 'note' }, ({ payload }) => received.push(payload))
      .subscribe((status) => statuses.push(status));
    await statuses.until((items) => items.includes('SUBSCRIBED'));

    const { error } = await here.supabase.auth.updateUser({
      password: 'new horse battery',
    });
    expect(error).toBeNull();
    await statuses.until((items) => items.some((s) => s === 'CLOSED' || s === 'CHANNEL_ERROR'));

    const sender = await signedInClient(backend);
    const witness = new Inbox<unknown>();
    await subscribed(
      client(backend)
        .channel('pw-change')
        .on('broadcast', { event: 'note' }, ({ payload }) => witness.push(payload)),
    );
    const senderChannel = await subscribed(sender.supabase.channel('pw-change'));
    await senderChannel.send({
      type: 'broadcast',
      event: 'note',
      payload: { n: 1 },
    });
    await witness.until((items) => items.length === 1);
    expect(received.items).toEqual([]);

    expect((await client(backend).auth.getUser(otherSession.access_token)).error).not.toBeNull();
    const refresh = await client(backend).auth.refreshSession({
      refresh_token: otherSession.refresh_token,
    });
    expect(refresh.error?.code).toBe('refresh_token_not_found');
    expect((await here.supabase.auth.getUser()).error).toBeNull();
  });
});

describe('rate limits', () => {
  it('stop password guessing per account with the hosted error code, even for the right password', async () => {
    const email = uniqueEmail('guessed');
    await signUp(email);
    let status = 0;
    for (let guess = 0; guess < 20 && status !== 429; guess += 1) {
      status = (await passwordGrant(backend, email, `guess-${guess}`)).status;
    }
    expect(status).toBe(429);
    const right = await passwordGrant(backend, email, 'victim-secret');
    expect(right.status).toBe(429);
    expect(await right.json()).toMatchObject({
      code: 'over_request_rate_limit',
      msg: 'Request rate limit reached',
    });
    // Another account from the same address still signs in.
    const bystander = uniqueEmail('bystander');
    await signUp(bystander);
    expect((await passwordGrant(backend, bystander, 'victim-secret')).status).toBe(200);
  });

  it('stop probing which addresses have accounts through shares', async () => {
    const owner = await signedInClient(backend);
    const { data } = await owner.supabase
      .from('sketches')
      .insert({
        user_id: owner.userId,
        title: 'Probe',
        width: 8,
        height: 8,
        size_bytes: 0,
      })
      .select('id')
      .single();
    const share = (email: string) =>
      fetch(`${backend.url}/api/desktop/inbox`, {
        method: 'POST',
        headers: { Authorization: `Bearer ${owner.accessToken}` },
        body: JSON.stringify({
          action: 'share',
          sketchId: (data as { id: string }).id,
          email,
        }),
      });
    let status = 0;
    for (let probe = 0; probe < 30 && status !== 429; probe += 1) {
      status = (await share(uniqueEmail('probe'))).status;
    }
    expect(status).toBe(429);
  });
});
