// The sketch operations with the real client library against the real backend, and a fake host.
import { createServer, type Server } from 'node:http';
import type { AddressInfo } from 'node:net';
import type { SupabaseClient } from '@supabase/supabase-js';
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { client, signedInClient, backendForFile } from '../../backend/tests/client/backend';
import type { LocalSketchFile } from '../bridge/types';
import { createSketchLibrary, type LocalSketchPort, type SketchLibrary } from './sketchLibrary';

/** The local sketches folder as an in-memory map, as the host's commands behave. */
class FakeSketchFolder implements LocalSketchPort {
  readonly files = new Map<string, LocalSketchFile>();
  failListing = false;
  async list() {
    if (this.failListing) throw 'folder unreadable';
    return [...this.files.values()].map((file) => {
      const meta: Partial<LocalSketchFile> = { ...file };
      delete meta.canvas_data;
      return meta as Omit<LocalSketchFile, 'canvas_data'>;
    });
  }
  async read(id: string) {
    return this.files.get(id) ?? null;
  }
  async write(sketch: LocalSketchFile) {
    this.files.set(sketch.id, { ...sketch });
    return sketch.id;
  }
  async rename(id: string, title: string, updatedAt: string) {
    const file = this.files.get(id);
    if (file) this.files.set(id, { ...file, title, updated_at: updatedAt });
  }
  async remove(ids: readonly string[]) {
    return ids.filter((id) => this.files.delete(id)).length;
  }
}

const localFile = (id: string, title: string, updatedAt: string): LocalSketchFile => ({
  id,
  title,
  width: 800,
  height: 600,
  updated_at: updatedAt,
  size_bytes: 7,
  thumbnail: 'data:image/jpeg;base64,AAAA',
  canvas_data: `{"local":"${title}"}`,
});

const backend = backendForFile();
let files: Server;
let filesBase: string;

beforeAll(async () => {
  files = createServer((request, response) => {
    if (request.url === '/content.json') response.end('{"from":"file"}');
    else response.writeHead(404).end('missing');
  });
  await new Promise<void>((resolve) => files.listen(0, '127.0.0.1', resolve));
  filesBase = `http://127.0.0.1:${(files.address() as AddressInfo).port}`;
});

afterAll(async () => {
  await new Promise((resolve) => files.close(resolve));
});

let supabase: SupabaseClient;
let userId: string;
let folder: FakeSketchFolder;
let logged: string[];
let library: SketchLibrary;
let clock: number;

beforeEach(async () => {
  ({ supabase, userId } = await signedInClient(backend));
  folder = new FakeSketchFolder();
  logged = [];
  clock = Date.parse('2030-01-01T00:00:00.000Z');
  let ids = 0;
  library = createSketchLibrary({
    client: supabase,
    local: folder,
    fetch: (input, init) => fetch(input, init),
    now: () => new Date((clock += 1000)),
    newId: () => `00000000-0000-4000-8000-${String((ids += 1)).padStart(12, '0')}`,
    log: (message) => logged.push(message),
  });
});

async function insertRow(row: Record<string, unknown>): Promise<string> {
  const { data, error } = await supabase
    .from('sketches')
    .insert({ user_id: userId, width: 100, height: 50, thumbnail: 'thumb', size_bytes: 1, ...row })
    .select('id')
    .single<{ id: string }>();
  if (error || !data) throw new Error(error?.message ?? 'no row');
  return data.id;
}

async function readRow(id: string) {
  const { data } = await supabase.from('sketches').select('*').eq('id', id).maybeSingle();
  return data as Record<string, unknown> | null;
}

describe('listing', () => {
  it('mixes cloud and local newest first and never lists published stills', async () => {
    await insertRow({ title: 'c1', updated_at: '2024-01-01T00:00:00.000Z' });
    await insertRow({ title: 'c2', updated_at: '2024-01-03T00:00:00.000Z' });
    await insertRow({ title: 'c3', updated_at: '2024-01-05T00:00:00.000Z' });
    await insertRow({
      title: 'still',
      updated_at: '2024-01-06T00:00:00.000Z',
      canvas_ut_key: 'local-still:abc',
    });
    await insertRow({
      title: 'still by url',
      updated_at: '2024-01-06T00:00:00.000Z',
      canvas_url: 'local-still:abc',
    });
    await folder.write(localFile('local-a', 'l1', '2024-01-02T00:00:00.000Z'));
    await folder.write(localFile('local-b', 'l2', '2024-01-04T00:00:00.000Z'));

    const list = await library.listSketches();
    expect(list.map((entry) => entry.title)).toEqual(['c3', 'l2', 'c2', 'l1', 'c1']);
    expect(list[1]).toMatchObject({ local: true, canvas_url: null, canvas_ut_key: null });
    expect(list[1]).not.toHaveProperty('canvas_data');
  });

  it('lists the cloud alone and logs when the local folder fails', async () => {
    await insertRow({ title: 'only cloud' });
    folder.failListing = true;
    const list = await library.listSketches();
    expect(list.map((entry) => entry.title)).toEqual(['only cloud']);
    expect(logged).toEqual(['Failed to list sketches on this computer']);
  });

  it('fails with "Not signed in" without a session', async () => {
    const signedOut = createSketchLibrary({
      client: client(backend),
      local: folder,
      fetch,
      now: () => new Date(),
      newId: () => 'x',
      log: () => undefined,
    });
    await expect(signedOut.listSketches()).rejects.toThrow('Not signed in');
  });
});

describe('loading content', () => {
  it('prefers a working stored file, falls back to the row, reads local files', async () => {
    const fromFile = await insertRow({
      title: 'f',
      canvas_data: '{"from":"row"}',
      canvas_url: `${filesBase}/content.json`,
    });
    const broken = await insertRow({
      title: 'b',
      canvas_data: '{"from":"row"}',
      canvas_url: `${filesBase}/gone.json`,
    });
    const unreachable = await insertRow({
      title: 'u',
      canvas_data: '{"from":"row"}',
      canvas_url: 'http://127.0.0.1:1/none.json',
    });
    const notWeb = await insertRow({
      title: 'n',
      canvas_data: '{"from":"row"}',
      canvas_url: 'file:///etc/passwd',
    });
    const empty = await insertRow({ title: 'e' });
    await folder.write(localFile('local-x', 'mine', '2024-01-01T00:00:00.000Z'));

    const load = (id: string, url: string | null = null) =>
      library.loadSketchContent({ id, canvas_url: url });
    expect(await load(fromFile, `${filesBase}/content.json`)).toBe('{"from":"file"}');
    expect(await load(broken, `${filesBase}/gone.json`)).toBe('{"from":"row"}');
    expect(await load(unreachable, 'http://127.0.0.1:1/none.json')).toBe('{"from":"row"}');
    expect(await load(notWeb, 'file:///etc/passwd')).toBe('{"from":"row"}');
    expect(logged).toEqual(['Failed to download sketch file']);
    expect(await load(empty)).toBeNull();
    expect(await load('local-x')).toBe('{"local":"mine"}');
    expect(await load('local-missing')).toBeNull();
  });
});

describe('saving and renaming', () => {
  it('writes inline, clears the file columns and turns blank titles into "Untitled sketch"', async () => {
    const id = await insertRow({
      title: 'from file',
      canvas_url: `${filesBase}/content.json`,
      canvas_ut_key: 'key-1',
    });
    const saved = await library.saveSketch({
      sketchId: id,
      title: '   ',
      width: 640,
      height: 480,
      canvasJson: '{"v":2}',
      thumbnail: 'data:image/jpeg;base64,BBBB',
      sizeBytes: 7,
      storage: 'account',
    });
    expect(saved).toEqual({ id });
    expect(await readRow(id)).toMatchObject({
      title: 'Untitled sketch',
      width: 640,
      canvas_data: '{"v":2}',
      canvas_url: null,
      canvas_ut_key: null,
      size_bytes: 7,
    });
  });

  it('inserts new cloud sketches and writes local ones with a "local-" id', async () => {
    const base = {
      sketchId: null,
      title: '  Harbour ',
      width: 10,
      height: 20,
      canvasJson: '{}',
      thumbnail: 't',
      sizeBytes: 2,
    };
    const cloud = await library.saveSketch({ ...base, storage: 'account' });
    expect(await readRow(cloud.id)).toMatchObject({ title: 'Harbour', user_id: userId });
    const onComputer = await library.saveSketch({ ...base, storage: 'computer' });
    expect(onComputer.id).toMatch(/^local-[0-9a-f-]{36}$/);
    expect(folder.files.get(onComputer.id)).toMatchObject({ title: 'Harbour', canvas_data: '{}' });
    // A local id stays local whatever storage is asked for.
    await library.saveSketch({ ...base, sketchId: onComputer.id, storage: 'account', title: 'B' });
    expect(folder.files.get(onComputer.id)?.title).toBe('B');
  });

  it('renames cloud and local sketches, blank to "Untitled sketch"', async () => {
    const id = await insertRow({ title: 'old', updated_at: '2020-01-01T00:00:00.000Z' });
    await folder.write(localFile('local-r', 'old', '2020-01-01T00:00:00.000Z'));
    await library.renameSketch(id, '   ');
    await library.renameSketch('local-r', ' New ');
    const row = await readRow(id);
    expect(row?.title).toBe('Untitled sketch');
    expect(Date.parse(String(row?.updated_at))).toBeGreaterThan(Date.parse('2029-01-01'));
    expect(folder.files.get('local-r')?.title).toBe('New');
  });

  it("cannot touch another user's rows", async () => {
    const id = await insertRow({ title: 'mine' });
    const other = await signedInClient(backend);
    const theirs = createSketchLibrary({
      client: other.supabase,
      local: new FakeSketchFolder(),
      fetch,
      now: () => new Date(),
      newId: () => 'x',
      log: () => undefined,
    });
    await theirs.renameSketch(id, 'stolen');
    await theirs.deleteSketches([id]);
    expect(await readRow(id)).toMatchObject({ title: 'mine' });
  });
});

describe('deleting and duplicating', () => {
  it('deletes each sketch once, ignoring repeats and empty ids', async () => {
    const a = await insertRow({ title: 'a' });
    const keep = await insertRow({ title: 'keep' });
    await folder.write(localFile('local-d', 'd', '2020-01-01T00:00:00.000Z'));
    expect(await library.deleteSketches([a, '', a, 'local-d', 'local-d'])).toEqual({ deleted: 2 });
    expect(await readRow(a)).toBeNull();
    expect(await readRow(keep)).not.toBeNull();
    expect(folder.files.has('local-d')).toBe(false);
    expect(await library.deleteSketches(['', ''])).toEqual({ deleted: 0 });
  });

  it('copies cloud rows (content from the stored file) and local files', async () => {
    const harbour = await insertRow({
      title: 'Harbour',
      canvas_data: '{"from":"row"}',
      canvas_url: `${filesBase}/content.json`,
      canvas_ut_key: 'key',
      thumbnail: 'data:image/jpeg;base64,HARB',
    });
    await folder.write(localFile('local-s', 'Sea', '2020-01-01T00:00:00.000Z'));
    expect(await library.duplicateSketches([harbour, 'local-s', harbour])).toEqual({
      duplicated: 2,
    });
    const { data } = await supabase
      .from('sketches')
      .select('*')
      .eq('title', 'Copy of Harbour')
      .single<Record<string, unknown>>();
    expect(data).toMatchObject({
      thumbnail: 'data:image/jpeg;base64,HARB',
      canvas_data: '{"from":"file"}',
      canvas_url: null,
      canvas_ut_key: null,
      size_bytes: 15,
    });
    expect(data?.id).not.toBe(harbour);
    const copies = [...folder.files.values()].filter((file) => file.title === 'Copy of Sea');
    expect(copies).toHaveLength(1);
    expect(copies[0]?.id).toMatch(/^local-/);
    expect(copies[0]?.id).not.toBe('local-s');
    expect(copies[0]?.canvas_data).toBe('{"local":"Sea"}');
  });

  it('reports "unknown" when nothing could be copied', async () => {
    expect(await library.duplicateSketches(['', ''])).toEqual({ duplicated: 0 });
    expect(await library.duplicateSketches(['no-such-row'])).toEqual({
      duplicated: 0,
      error: 'unknown',
    });
    expect(await library.duplicateSketches(['local-none'])).toEqual({
      duplicated: 0,
      error: 'unknown',
    });
  });
});
