import { describe, expect, it } from 'vitest';
import { signedInClient, backendForFile, uniqueEmail } from './backend';

const backend = backendForFile();

type Answer = Record<string, unknown> & { error?: string };

async function post(
  token: string,
  endpoint: string,
  body: unknown,
): Promise<{ status: number; body: Answer }> {
  const response = await fetch(`${backend.url}/api/desktop/${endpoint}`, {
    method: 'POST',
    headers: { Authorization: `Bearer ${token}`, 'Content-Type': 'application/json' },
    body: JSON.stringify(body),
  });
  return { status: response.status, body: (await response.json()) as Answer };
}

const png1x1 =
  'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==';

async function cloudSketch(
  supabase: Awaited<ReturnType<typeof signedInClient>>['supabase'],
  userId: string,
) {
  const { data } = await supabase
    .from('sketches')
    .insert({
      user_id: userId,
      title: 'Harbour',
      width: 64,
      height: 48,
      canvas_data: '{"__v":1,"layers":[]}',
      thumbnail: png1x1,
      size_bytes: 21,
    })
    .select('id')
    .single();
  return (data as { id: string }).id;
}

describe('account and support', () => {
  it('updates the display name and photo, serves the photo, and deletes everything of the account', async () => {
    const user = await signedInClient(backend);
    expect(
      (
        await post(user.accessToken, 'account', {
          action: 'updateDisplayName',
          displayName: '  Ada  ',
        })
      ).body.error,
    ).toBeUndefined();
    const avatar = await post(user.accessToken, 'account', {
      action: 'updateAvatar',
      avatarUrl: png1x1,
      avatarKey: 'desktop-1',
    });
    expect(avatar.status).toBe(200);
    const profile = await user.supabase
      .from('users')
      .select('display_name, avatar_url')
      .eq('id', user.userId)
      .maybeSingle();
    expect(profile.data?.display_name).toBe('Ada');
    const photo = await fetch(profile.data!.avatar_url as string);
    expect(photo.headers.get('content-type')).toBe('image/png');

    expect(
      (
        await post(user.accessToken, 'account', {
          action: 'updateAvatar',
          avatarUrl: 'http://x/y.png',
        })
      ).body.error,
    ).toBeTruthy();
    await post(user.accessToken, 'account', { action: 'removeAvatar' });
    expect((await fetch(profile.data!.avatar_url as string)).status).toBe(404);

    const support = await post(user.accessToken, 'support', {
      kind: 'bug',
      description: 'It broke',
      severity: 'high',
      image: { name: 'a.png', type: 'image/png', dataUrl: png1x1 },
    });
    expect(support.body.error).toBeUndefined();

    await cloudSketch(user.supabase, user.userId);
    expect(
      (await post(user.accessToken, 'account', { action: 'deleteAccount' })).body.error,
    ).toBeUndefined();
    expect((await post(user.accessToken, 'inbox', { action: 'list' })).body.error).toBe(
      'Not signed in',
    );
    const gone = await user.supabase.auth.signInWithPassword({
      email: 'x@y.z',
      password: 'whatever',
    });
    expect(gone.error).not.toBeNull();
  });

  it('refuses unsigned requests and unknown actions with an error text', async () => {
    const response = await fetch(`${backend.url}/api/desktop/account`, {
      method: 'POST',
      body: '{}',
    });
    expect(response.status).toBe(401);
    expect(await response.json()).toEqual({ error: 'Not signed in' });
    const user = await signedInClient(backend);
    expect((await post(user.accessToken, 'account', { action: 'explode' })).body.error).toBe(
      'Unknown action.',
    );
  });
});

describe('live sessions and the inbox', () => {
  it('runs a session from creation to the end', async () => {
    const hostEmail = uniqueEmail('host');
    const guestEmail = uniqueEmail('guest');
    const host = await signedInClient(backend, hostEmail);
    const guest = await signedInClient(backend, guestEmail);
    const outsider = await signedInClient(backend);
    const sketchId = await cloudSketch(host.supabase, host.userId);
    await host.supabase.from('user_brushes').insert({ name: 'Ink', settings: { size: 3 } });

    const created = await post(host.accessToken, 'live-session', {
      action: 'createOrGet',
      sketchId,
    });
    expect(created.body).toMatchObject({
      sketchId,
      isHost: true,
      hostUserId: host.userId,
      status: 'active',
    });
    expect(created.body.token).toMatch(/^[0-9a-f]{32}$/);
    expect(created.body.url).toBe(`${backend.url}/sketch/live/${created.body.token as string}`);
    const again = await post(host.accessToken, 'live-session', { action: 'createOrGet', sketchId });
    expect(again.body.sessionId).toBe(created.body.sessionId);
    expect(
      (await post(guest.accessToken, 'live-session', { action: 'createOrGet', sketchId })).body
        .error,
    ).toBeTruthy();

    const sessionId = created.body.sessionId as string;
    const invite = await post(host.accessToken, 'live-session', {
      action: 'invite',
      sessionId,
      email: guestEmail,
    });
    expect(invite.body.recipientId).toBe(guest.userId);
    const list = await post(guest.accessToken, 'inbox', { action: 'list' });
    expect(list.body).toEqual([
      expect.objectContaining({
        kind: 'live',
        sketchTitle: 'Harbour',
        sessionToken: created.body.token,
      }),
    ]);
    const accepted = await post(guest.accessToken, 'inbox', {
      action: 'respondLive',
      inviteId: (list.body as unknown as Answer[])[0]!.id,
      accept: true,
    });
    expect(accepted.body.token).toBe(created.body.token);

    const joined = await post(guest.accessToken, 'live-session', {
      action: 'join',
      token: accepted.body.token,
    });
    expect(joined.body).toMatchObject({
      isHost: false,
      sketch: { id: sketchId, title: 'Harbour', width: 64 },
    });
    expect(joined.body.hostBrushes).toEqual([
      expect.objectContaining({ name: 'Ink', settings: { size: 3 } }),
    ]);
    expect(
      (await guest.supabase.from('sketches').select('title').eq('id', sketchId).single()).data,
    ).toEqual({ title: 'Harbour' });

    const participants = await post(guest.accessToken, 'live-session', {
      action: 'participants',
      sessionId,
    });
    expect((participants.body.participants as Answer[]).map((p) => p.userId).sort()).toEqual(
      [host.userId, guest.userId].sort(),
    );
    expect(
      (await post(outsider.accessToken, 'live-session', { action: 'participants', sessionId })).body
        .error,
    ).toBe('Not a participant.');
    expect(
      (
        await post(guest.accessToken, 'live-session', {
          action: 'kick',
          sessionId,
          participantUserId: host.userId,
        })
      ).body.error,
    ).toBeTruthy();

    expect(
      (
        await post(host.accessToken, 'live-session', {
          action: 'kick',
          sessionId,
          participantUserId: guest.userId,
        })
      ).body.error,
    ).toBeUndefined();
    expect(
      (await post(guest.accessToken, 'live-session', { action: 'participants', sessionId })).body
        .error,
    ).toBe('Not a participant.');
    expect((await guest.supabase.from('sketches').select('title').eq('id', sketchId)).data).toEqual(
      [],
    );

    await post(host.accessToken, 'live-session', { action: 'end', sessionId });
    const status = await host.supabase
      .from('sketch_live_sessions')
      .select('status')
      .eq('id', sessionId)
      .single();
    expect(status.data).toEqual({ status: 'ended' });
    expect(
      (await post(guest.accessToken, 'live-session', { action: 'join', token: created.body.token }))
        .body.error,
    ).toBeTruthy();
    const next = await post(host.accessToken, 'live-session', { action: 'createOrGet', sketchId });
    expect(next.body.sessionId).not.toBe(sessionId);
  });

  it('shares a sketch by e-mail; accepting adds it to the recipient library', async () => {
    const recipientEmail = uniqueEmail('recipient');
    const owner = await signedInClient(backend);
    const recipient = await signedInClient(backend, recipientEmail);
    const sketchId = await cloudSketch(owner.supabase, owner.userId);
    const shared = await post(owner.accessToken, 'inbox', {
      action: 'share',
      sketchId,
      email: recipientEmail,
    });
    expect(shared.body.error).toBeUndefined();
    const list = (await post(recipient.accessToken, 'inbox', { action: 'list' }))
      .body as unknown as Answer[];
    expect(list).toEqual([expect.objectContaining({ kind: 'share', sketchTitle: 'Harbour' })]);
    const answer = await post(recipient.accessToken, 'inbox', {
      action: 'respondShare',
      shareId: list[0]!.id,
      accept: true,
    });
    expect(answer.body.error).toBeUndefined();
    const library = await recipient.supabase
      .from('sketches')
      .select('id, title')
      .eq('user_id', recipient.userId);
    expect(library.data).toEqual([{ id: answer.body.sketchId, title: 'Harbour' }]);
    expect((await post(recipient.accessToken, 'inbox', { action: 'list' })).body).toEqual([]);
  });
});

describe('share-still', () => {
  it('publishes a still under the service account and keeps its link', async () => {
    const user = await signedInClient(backend);
    const body = {
      localKey: 'local-abc',
      title: '   ',
      width: 10,
      height: 10,
      snapshot: 'data:image/jpeg;base64,/9j/4AAQ',
      thumbnail: png1x1,
      rotateToken: false,
    };
    const first = await post(user.accessToken, 'share-still', body);
    expect(first.body).toMatchObject({ enabled: true, viewCount: 0 });
    expect(first.body.url).toBe(`${backend.url}/view/${first.body.token as string}`);
    const second = await post(user.accessToken, 'share-still', body);
    expect(second.body.token).toBe(first.body.token);
    const rotated = await post(user.accessToken, 'share-still', { ...body, rotateToken: true });
    expect(rotated.body.token).not.toBe(first.body.token);
    // The still is never one of the user's own sketches.
    expect((await user.supabase.from('sketches').select('id')).data).toEqual([]);
    expect(
      (await post(user.accessToken, 'share-still', { ...body, snapshot: 'http://x' })).body.error,
    ).toBe('Invalid still');
    const other = await signedInClient(backend);
    expect((await post(other.accessToken, 'share-still', body)).body.error).toBe('Invalid still');
  });
});
