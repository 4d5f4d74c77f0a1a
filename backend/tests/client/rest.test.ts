import { createHmac } from 'node:crypto';
import { readFileSync } from 'node:fs';
import { connect } from 'node:net';
import path from 'node:path';
import { describe, expect, it } from 'vitest';
import {
  publishableKey,
  serviceClient,
  signedInClient,
  backendForFile,
} from './backend';

const backend = backendForFile();

const sketchRow = (title: string) => ({
  title,
  width: 800,
  height: 600,
  canvas_data: '{"__v":1,"layers":[]}',
  canvas_url: null,
  canvas_ut_key: null,
  thumbnail: 'data:image/jpeg;base64,AAAA',
  size_bytes: 21,
  updated_at: new Date().toISOString(),
});

describe('the sketch library queries', () => {
  it('inserts, lists newest first, reads one, updates, counts and deletes', async () => {
    const { supabase, userId } = await signedInClient(backend);
    const ids: string[] = [];
    for (const title of ['Harbour', 'Lighthouse', 'Dunes']) {
      const { data, error } = await supabase
        .from('sketches')
        .insert({ ...sketchRow(title), user_id: userId })
        .select('id')
        .single();
      expect(error).toBeNull();
      ids.push((data as { id: string }).id);
    }
    const list = await supabase
      .from('sketches')
      .select(
        'id, title, width, height, updated_at, size_bytes, thumbnail, canvas_url, canvas_ut_key',
      )
      .eq('user_id', userId)
      .order('updated_at', { ascending: false });
    expect(list.error).toBeNull();
    expect(list.data!.map((r) => r.title)).toEqual(['Dunes', 'Lighthouse', 'Harbour']);
    expect(Object.keys(list.data![0]!).sort()).toEqual([
      'canvas_url',
      'canvas_ut_key',
      'height',
      'id',
      'size_bytes',
      'thumbnail',
      'title',
      'updated_at',
      'width',
    ]);

    const content = await supabase
      .from('sketches')
      .select('canvas_data')
      .eq('id', ids[0]!)
      .maybeSingle();
    expect(content.data).toEqual({ canvas_data: '{"__v":1,"layers":[]}' });
    const none = await supabase
      .from('sketches')
      .select('canvas_data')
      .eq('id', 'missing')
      .maybeSingle();
    expect(none).toMatchObject({ data: null, error: null });
    const single = await supabase.from('sketches').select('id').eq('id', 'missing').single();
    expect(single.error?.code).toBe('PGRST116');

    const renamed = await supabase
      .from('sketches')
      .update({ title: 'Renamed', updated_at: new Date().toISOString() })
      .eq('id', ids[1]!)
      .eq('user_id', userId);
    expect(renamed.error).toBeNull();

    const counted = await supabase
      .from('sketches')
      .select('id', { count: 'exact', head: true })
      .eq('user_id', userId);
    expect(counted.count).toBe(3);

    const removed = await supabase
      .from('sketches')
      .delete()
      .eq('user_id', userId)
      .in('id', [ids[0]!, ids[1]!]);
    expect(removed.error).toBeNull();
    const left = await supabase.from('sketches').select('title').eq('user_id', userId);
    expect(left.data).toEqual([{ title: 'Dunes' }]);
  });
});

describe('access rules', () => {
  it('keep other users out of own rows and let share recipients read', async () => {
    const owner = await signedInClient(backend);
    const other = await signedInClient(backend);
    const { data } = await owner.supabase
      .from('sketches')
      .insert({ ...sketchRow('Private'), user_id: owner.userId })
      .select('id')
      .single();
    const id = (data as { id: string }).id;

    expect((await other.supabase.from('sketches').select('id').eq('id', id)).data).toEqual([]);
    await other.supabase.from('sketches').update({ title: 'Hacked' }).eq('id', id);
    await other.supabase.from('sketches').delete().eq('id', id);
    const stolen = await other.supabase
      .from('sketches')
      .insert({ ...sketchRow('Forged'), user_id: owner.userId });
    expect(stolen.error?.code).toBe('42501');
    expect(stolen.status).toBe(403);
    const still = await owner.supabase.from('sketches').select('title').eq('id', id).single();
    expect(still.data).toEqual({ title: 'Private' });

    const share = await owner.supabase
      .from('sketch_shares')
      .insert({ sketch_id: id, sender_id: owner.userId, recipient_id: other.userId })
      .select('id, status')
      .single();
    expect(share.data?.status).toBe('pending');
    const shared = await other.supabase.from('sketches').select('title').eq('id', id).single();
    expect(shared.data).toEqual({ title: 'Private' });

    // The service credential sees everything.
    const all = await serviceClient(backend).from('sketches').select('id').eq('id', id);
    expect(all.data).toHaveLength(1);
  });

  it('recounts community counts whoever writes them, and refuses duplicate downloads', async () => {
    const publisher = await signedInClient(backend);
    const fan = await signedInClient(backend);
    const { data: brush } = await publisher.supabase
      .from('community_brushes')
      .insert({
        local_brush_id: 'b1',
        name: 'Ink',
        description: '',
        settings: { size: 4 },
        preview_data_url: '',
      })
      .select()
      .single();
    expect(brush).toMatchObject({
      user_id: publisher.userId,
      hearts_count: 0,
      settings: { size: 4 },
    });

    const first = await fan.supabase
      .from('community_brush_downloads')
      .insert({ brush_id: brush!.id, user_id: fan.userId });
    expect(first.error).toBeNull();
    const second = await fan.supabase
      .from('community_brush_downloads')
      .insert({ brush_id: brush!.id, user_id: fan.userId });
    expect(second.status).toBe(409);
    expect(second.error).toMatchObject({ code: '23505' });
    expect(second.error?.message).toContain('duplicate key value violates unique constraint');

    const heart = await fan.supabase
      .from('community_brush_hearts')
      .insert({ brush_id: brush!.id, user_id: fan.userId });
    expect(heart.error).toBeNull();
    const { count } = await fan.supabase
      .from('community_brush_hearts')
      .select('id', { count: 'exact', head: true })
      .eq('brush_id', brush!.id);
    expect(count).toBe(1);
    await fan.supabase.from('community_brushes').update({ hearts_count: 999 }).eq('id', brush!.id);
    const row = await fan.supabase
      .from('community_brushes')
      .select('hearts_count, name')
      .eq('id', brush!.id)
      .single();
    expect(row.data).toEqual({ hearts_count: 1, name: 'Ink' });
    await fan.supabase.from('community_brushes').update({ name: 'Mine' }).eq('id', brush!.id);
    expect(
      (await fan.supabase.from('community_brushes').select('name').eq('id', brush!.id).single())
        .data,
    ).toEqual({ name: 'Ink' });

    const forged = await fan.supabase
      .from('community_brush_hearts')
      .insert({ brush_id: brush!.id, user_id: publisher.userId });
    expect(forged.error?.code).toBe('42501');
  });

  it('leaves brushes added from the community unchanged (the update matches no row)', async () => {
    const { supabase, userId } = await signedInClient(backend);
    const { data } = await supabase
      .from('user_brushes')
      .insert({ name: 'Added', settings: {}, source_community_brush_id: 'c-1' })
      .select()
      .single();
    expect(data?.user_id).toBe(userId);
    const update = await supabase
      .from('user_brushes')
      .update({ name: 'Changed' })
      .eq('id', data!.id)
      .eq('user_id', userId)
      .is('source_community_brush_id', null)
      .select()
      .single();
    expect(update.error?.code).toBe('PGRST116');
  });
});

describe('bad input', () => {
  const rest = (path: string, init: RequestInit = {}, token = publishableKey) =>
    fetch(`${backend.url}/rest/v1/${path}`, {
      ...init,
      headers: {
        apikey: publishableKey,
        Authorization: `Bearer ${token}`,
        'content-type': 'application/json',
        ...init.headers,
      },
    });

  it('answers clear errors for malformed requests', async () => {
    const { accessToken } = await signedInClient(backend);
    const cases: Array<[string, RequestInit, number, string]> = [
      ['nothing_here?select=id', {}, 404, 'PGRST205'],
      ['sketches?select=nope', {}, 400, '42703'],
      ['sketches?title=approx.x', {}, 400, 'PGRST100'],
      ['sketches?id=in.(a,"b', {}, 400, 'PGRST100'],
      ['sketches?width=eq.wide', {}, 400, '22P02'],
      ['sketches?select=id,users(display_name)', {}, 400, 'PGRST100'],
      ['sketches?or=(id.eq.1,id.eq.2)', {}, 400, 'PGRST100'],
      ['sketches?id=eq.%zz', {}, 400, 'PGRST100'],
      ['sketches', { method: 'POST', body: '{"title":' }, 400, 'PGRST102'],
      [
        'sketches',
        { method: 'POST', body: '{"title":"x","width":1,"height":1,"colour":"red"}' },
        400,
        '42703',
      ],
      ['sketches', { method: 'POST', body: '{"width":1,"height":1}' }, 400, '23502'],
      [
        'sketches',
        { method: 'POST', body: '{"title":"x","width":"wide","height":1}' },
        400,
        '22P02',
      ],
      ['sketches', { method: 'PATCH', body: '{"title":"x"}' }, 400, '21000'],
      ['sketches', { method: 'DELETE' }, 400, '21000'],
    ];
    for (const [path, init, status, code] of cases) {
      const response = await rest(path, init, accessToken);
      const body = (await response.json()) as Record<string, unknown>;
      expect([path, response.status, body.code]).toEqual([path, status, code]);
      expect(Object.keys(body).sort()).toEqual(['code', 'details', 'hint', 'message']);
    }
  });

  it('refuses bad tokens and missing keys', async () => {
    const { accessToken } = await signedInClient(backend);
    const [header, payload] = accessToken.split('.');
    const claims = JSON.parse(Buffer.from(payload!, 'base64url').toString()) as Record<
      string,
      unknown
    >;
    const resign = (c: Record<string, unknown>, secret: string) => {
      const p = Buffer.from(JSON.stringify(c)).toString('base64url');
      const s = createHmac('sha256', secret).update(`${header}.${p}`).digest('base64url');
      return `${header}.${p}.${s}`;
    };
    const none = `${Buffer.from('{"alg":"none","typ":"JWT"}').toString('base64url')}.${payload}.`;
    for (const token of [resign(claims, 'wrong'), none, `${accessToken}x`, 'garbage']) {
      expect((await rest('sketches?select=id', {}, token)).status).toBe(401);
    }
    const { jwtSecret } = JSON.parse(
      readFileSync(path.join(backend.dataDir, 'secrets.json'), 'utf8'),
    ) as { jwtSecret: string };
    expect((await rest('sketches?select=id', {}, resign(claims, jwtSecret))).status).toBe(200);
    const expired = await rest('sketches?select=id', {}, resign({ ...claims, exp: 1 }, jwtSecret));
    expect(expired.status).toBe(401);
    expect(((await expired.json()) as { code: string }).code).toBe('PGRST303');
    const noKey = await fetch(`${backend.url}/rest/v1/sketches?select=id`);
    expect(noKey.status).toBe(401);
    expect(((await noKey.json()) as { message: string }).message).toBe(
      'No API key found in request',
    );
  });

  it('refuses oversized bodies with 413 before reading them', async () => {
    // Only the headers are sent: the answer must come from the announced length alone.
    const { port } = new URL(backend.url);
    const answer = await new Promise<string>((resolve, reject) => {
      const socket = connect(Number(port), '127.0.0.1', () => {
        socket.write(
          `POST /rest/v1/sketches HTTP/1.1\r\nHost: x\r\napikey: ${publishableKey}\r\n` +
            `Content-Type: application/json\r\nContent-Length: ${200 * 1024 * 1024}\r\n\r\n`,
        );
      });
      let text = '';
      socket.on('data', (chunk) => (text += chunk.toString()));
      socket.on('end', () => resolve(text));
      socket.on('error', reject);
    });
    expect(answer.split('\r\n')[0]).toBe('HTTP/1.1 413 Payload Too Large');
  });
});
