import { mkdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { describe, expect, it } from 'vitest';
import { signedInClient, backendForFile } from './backend';

const backend = backendForFile();

// A 4 × 3 document with its white background, as the engine writes it.
const content =
  '{"__v":1,"layers":[{"id":"layer-1","name":"Background","visible":true,"opacity":100,"isBackground":true,"isReference":false,"isText":false,"isShape":false,"data":"data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAQAAAADCAYAAAC09K7GAAAAHklEQVR4AWXIsQkAABDCwH/33zmCleBVIQ9wRdUxw8IKBAIqtjLIAAAAAElFTkSuQmCC"}]}';

describe('public view pages', () => {
  it('shows a shared cloud sketch drawn by the engine, counts views, and hides disabled links', async () => {
    const { supabase, userId } = await signedInClient(backend);
    const { data: sketch } = await supabase
      .from('sketches')
      .insert({
        user_id: userId,
        title: 'Tiny <b>',
        width: 4,
        height: 3,
        canvas_data: content,
        size_bytes: content.length,
      })
      .select('id')
      .single();
    const token = 'ab'.repeat(16);
    const link = await supabase
      .from('sketch_public_links')
      .insert({ sketch_id: sketch!.id, user_id: userId, token, enabled: true })
      .select('token, view_count')
      .single();
    expect(link.data).toEqual({ token, view_count: 0 });

    const page = await fetch(`${backend.url}/view/${token}`);
    expect(page.status).toBe(200);
    expect(await page.text()).toContain('Tiny &lt;b&gt;');
    expect(page.headers.get('content-type')).toBe('text/html; charset=utf-8');
    expect(page.headers.get('x-content-type-options')).toBe('nosniff');
    const policy = page.headers.get('content-security-policy') ?? '';
    expect(policy).toMatch(/^default-src 'none'; img-src 'self'; style-src 'sha256-[\w+/=]+'/);
    expect(policy).not.toContain('script');
    const image = await fetch(`${backend.url}/view/${token}/image`);
    expect(image.headers.get('content-type')).toBe('image/png');
    const png = Buffer.from(await image.arrayBuffer());
    expect(png.subarray(1, 4).toString()).toBe('PNG');
    expect([png.readUInt32BE(16), png.readUInt32BE(20)]).toEqual([4, 3]);

    const counted = await supabase
      .from('sketch_public_links')
      .select('view_count')
      .eq('token', token)
      .single();
    expect(counted.data).toEqual({ view_count: 1 });

    await supabase.from('sketch_public_links').update({ enabled: false }).eq('token', token);
    for (const target of [
      `/view/${token}`,
      `/view/${token}/image`,
      '/view/not-a-token',
      `/view/${'0'.repeat(32)}`,
    ]) {
      const missing = await fetch(`${backend.url}${target}`);
      expect(missing.status, target).toBe(404);
      expect(missing.headers.get('content-security-policy'), target).toContain("'none'");
    }
  });

  it('shows a published still as it was stored', async () => {
    const { accessToken } = await signedInClient(backend);
    const response = await fetch(`${backend.url}/api/desktop/share-still`, {
      method: 'POST',
      headers: { Authorization: `Bearer ${accessToken}`, 'Content-Type': 'application/json' },
      body: JSON.stringify({
        localKey: 'local-still-test',
        title: 'Still',
        width: 4,
        height: 3,
        snapshot: 'data:image/jpeg;base64,/9j/4AAQ',
        thumbnail: '',
      }),
    });
    const { token } = (await response.json()) as { token: string };
    const image = await fetch(`${backend.url}/view/${token}/image`);
    expect(image.headers.get('content-type')).toBe('image/jpeg');
    expect(Buffer.from(await image.arrayBuffer()).toString('base64')).toBe('/9j/4AAQ');
  });
});

describe('update feed', () => {
  it('answers 204 without a release, then the release feed and its files, and nothing outside', async () => {
    expect((await fetch(`${backend.url}/desktop/update.json`)).status).toBe(204);
    const releases = path.join(backend.dataDir, 'releases');
    mkdirSync(releases, { recursive: true });
    writeFileSync(path.join(releases, 'update.json'), '{"version":"9.9.9"}');
    writeFileSync(path.join(releases, 'quillmoth-9.9.9.tar.gz'), 'bytes');
    expect(await (await fetch(`${backend.url}/desktop/update.json`)).json()).toEqual({
      version: '9.9.9',
    });
    expect(
      await (await fetch(`${backend.url}/desktop/releases/quillmoth-9.9.9.tar.gz`)).text(),
    ).toBe('bytes');
    for (const target of [
      '/desktop/releases/..%2Fsecrets.json',
      '/desktop/releases/../secrets.json',
      '/desktop/releases/.hidden',
    ]) {
      expect((await fetch(`${backend.url}${target}`)).status, target).toBe(404);
    }
  });
});
