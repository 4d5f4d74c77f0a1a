import type { SupabaseClient } from '@supabase/supabase-js';
import {
  deleteLocalSketches,
  listLocalSketches,
  readLocalSketch,
  renameLocalSketch,
  writeLocalSketch,
} from '../bridge/commands';
import type { LocalSketchFile, LocalSketchMeta } from '../bridge/types';
import type { SketchStorage } from '../shared/sketchStorage';
import { backend, NOT_SIGNED_IN } from './backendClient';

/** One entry of the sketch list, cloud or local. */
export interface SketchSummary {
  id: string;
  title: string;
  width: number;
  height: number;
  updated_at: string;
  size_bytes: number;
  thumbnail: string | null;
  canvas_url: string | null;
  canvas_ut_key: string | null;
  local?: boolean;
}

export interface SaveSketchInput {
  sketchId: string | null;
  title: string;
  width: number;
  height: number;
  canvasJson: string;
  thumbnail: string;
  sizeBytes: number;
  storage: SketchStorage;
}

export interface DuplicateResult {
  duplicated: number;
  error?: 'unknown';
}

/** The local sketch files, as the desktop host's commands handle them. */
export interface LocalSketchPort {
  list(): Promise<LocalSketchMeta[]>;
  read(id: string): Promise<LocalSketchFile | null>;
  write(sketch: LocalSketchFile): Promise<string>;
  rename(id: string, title: string, updatedAt: string): Promise<void>;
  remove(ids: readonly string[]): Promise<number>;
}

export interface SketchLibraryDeps {
  client: SupabaseClient;
  local: LocalSketchPort;
  fetch: typeof fetch;
  now: () => Date;
  newId: () => string;
  log: (message: string, error: unknown) => void;
}

export const UNTITLED_SKETCH = 'Untitled sketch';
export const LOCAL_PREFIX = 'local-';
const STILL_PREFIX = 'local-still:';
const SUMMARY_COLUMNS =
  'id, title, width, height, updated_at, size_bytes, thumbnail, canvas_url, canvas_ut_key';
const DUPLICATE_COLUMNS =
  'id, title, canvas_data, canvas_url, width, height, size_bytes, thumbnail';

export const isLocalId = (id: string): boolean => id.startsWith(LOCAL_PREFIX);
export const isLocalEntry = (entry: Pick<SketchSummary, 'id' | 'local'>): boolean =>
  entry.local === true || isLocalId(entry.id);

const cleanTitle = (title: string): string => title.trim() || UNTITLED_SKETCH;
const utf8Length = (text: string): number => new TextEncoder().encode(text).length;
const uniqueIds = (ids: readonly string[]): string[] => [...new Set(ids.filter((id) => id))];

// Rows that stand for published stills of local sketches; another part of the program owns them.
const isPublishedStill = (row: SketchSummary): boolean =>
  (row.canvas_ut_key ?? '').startsWith(STILL_PREFIX) ||
  (row.canvas_url ?? '').startsWith(STILL_PREFIX);

const fail = (error: { message: string } | null): void => {
  if (error) throw new Error(error.message);
};

const newestFirst = (a: SketchSummary, b: SketchSummary): number =>
  (Date.parse(b.updated_at) || 0) - (Date.parse(a.updated_at) || 0);

interface DuplicateRow {
  id: string;
  title: string;
  canvas_data: string | null;
  canvas_url: string | null;
  width: number;
  height: number;
  size_bytes: number;
  thumbnail: string | null;
}

/** The sketch operations bound to one backend client and one local store. */
export function createSketchLibrary(deps: SketchLibraryDeps) {
  const { client, local } = deps;
  const nowText = () => deps.now().toISOString();

  async function userId(): Promise<string> {
    const { data, error } = await client.auth.getUser();
    if (error || !data.user) throw new Error(NOT_SIGNED_IN);
    return data.user.id;
  }

  async function cloudList(): Promise<SketchSummary[]> {
    const owner = await userId();
    const { data, error } = await client
      .from('sketches')
      .select(SUMMARY_COLUMNS)
      .eq('user_id', owner)
      .order('updated_at', { ascending: false });
    fail(error);
    return ((data ?? []) as SketchSummary[]).filter((row) => !isPublishedStill(row));
  }

  async function localList(): Promise<SketchSummary[]> {
    try {
      const records = await local.list();
      return records.map((record) => ({
        ...record,
        canvas_url: null,
        canvas_ut_key: null,
        local: true,
      }));
    } catch (error) {
      deps.log('Failed to list sketches on this computer', error);
      return [];
    }
  }

  async function listSketches(): Promise<SketchSummary[]> {
    const [cloud, onComputer] = await Promise.all([cloudList(), localList()]);
    return [...cloud, ...onComputer].sort(newestFirst);
  }

  async function downloadContent(url: string): Promise<string | null> {
    // The address comes from a row another client wrote: only web addresses are fetched.
    if (!/^https?:\/\//i.test(url)) return null;
    try {
      const answer = await deps.fetch(url, { credentials: 'omit' });
      if (!answer.ok) return null;
      const text = await answer.text();
      return text ? text : null;
    } catch (error) {
      deps.log('Failed to download sketch file', error);
      return null;
    }
  }

  async function loadSketchContent(
    entry: Pick<SketchSummary, 'id' | 'local' | 'canvas_url'>,
  ): Promise<string | null> {
    if (isLocalEntry(entry)) return (await local.read(entry.id))?.canvas_data ?? null;
    if (entry.canvas_url) {
      const downloaded = await downloadContent(entry.canvas_url);
      if (downloaded !== null) return downloaded;
    }
    const { data, error } = await client
      .from('sketches')
      .select('canvas_data')
      .eq('id', entry.id)
      .maybeSingle<{ canvas_data: string | null }>();
    fail(error);
    return data?.canvas_data ?? null;
  }

  async function saveSketch(input: SaveSketchInput): Promise<{ id: string }> {
    const title = cleanTitle(input.title);
    if (input.storage === 'computer' || (input.sketchId !== null && isLocalId(input.sketchId))) {
      const id = input.sketchId ?? LOCAL_PREFIX + deps.newId();
      await local.write({
        id,
        title,
        width: input.width,
        height: input.height,
        updated_at: nowText(),
        size_bytes: input.sizeBytes,
        thumbnail: input.thumbnail,
        canvas_data: input.canvasJson,
      });
      return { id };
    }
    const owner = await userId();
    const row = {
      title,
      width: input.width,
      height: input.height,
      canvas_data: input.canvasJson,
      canvas_url: null,
      canvas_ut_key: null,
      thumbnail: input.thumbnail,
      size_bytes: input.sizeBytes,
      updated_at: nowText(),
    };
    if (input.sketchId !== null) {
      const { error } = await client
        .from('sketches')
        .update(row)
        .eq('id', input.sketchId)
        .eq('user_id', owner);
      fail(error);
      return { id: input.sketchId };
    }
    const { data, error } = await client
      .from('sketches')
      .insert({ ...row, user_id: owner })
      .select('id')
      .single<{ id: string }>();
    if (error || !data) throw new Error(error?.message || 'Failed to create sketch');
    return { id: data.id };
  }

  async function renameSketch(id: string, title: string): Promise<void> {
    const clean = cleanTitle(title);
    if (isLocalId(id)) {
      await local.rename(id, clean, nowText());
      return;
    }
    const owner = await userId();
    const { error } = await client
      .from('sketches')
      .update({ title: clean, updated_at: nowText() })
      .eq('id', id)
      .eq('user_id', owner);
    fail(error);
  }

  async function deleteSketches(ids: readonly string[]): Promise<{ deleted: number }> {
    const unique = uniqueIds(ids);
    const localIds = unique.filter(isLocalId);
    const cloudIds = unique.filter((id) => !isLocalId(id));
    let deleted = 0;
    if (localIds.length > 0) deleted += await local.remove(localIds);
    if (cloudIds.length > 0) {
      const owner = await userId();
      const { error } = await client
        .from('sketches')
        .delete()
        .eq('user_id', owner)
        .in('id', cloudIds);
      fail(error);
      deleted += cloudIds.length;
    }
    return { deleted };
  }

  async function duplicateLocal(id: string): Promise<boolean> {
    const record = await local.read(id);
    if (!record) return false;
    await local.write({
      ...record,
      id: LOCAL_PREFIX + deps.newId(),
      title: `Copy of ${record.title}`,
      updated_at: nowText(),
    });
    return true;
  }

  async function duplicateCloudRow(owner: string, row: DuplicateRow): Promise<boolean> {
    const content = (await loadSketchContent(row)) ?? row.canvas_data ?? null;
    const { error } = await client.from('sketches').insert({
      user_id: owner,
      title: `Copy of ${row.title}`,
      canvas_data: content,
      canvas_url: null,
      canvas_ut_key: null,
      width: row.width,
      height: row.height,
      size_bytes: content === null ? row.size_bytes : utf8Length(content),
      thumbnail: row.thumbnail,
    });
    return !error;
  }

  async function duplicateSketches(ids: readonly string[]): Promise<DuplicateResult> {
    const unique = uniqueIds(ids);
    if (unique.length === 0) return { duplicated: 0 };
    let duplicated = 0;
    for (const id of unique.filter(isLocalId)) {
      if (await duplicateLocal(id)) duplicated += 1;
    }
    const finish = (): DuplicateResult =>
      duplicated > 0 ? { duplicated } : { duplicated: 0, error: 'unknown' };
    const cloudIds = unique.filter((id) => !isLocalId(id));
    if (cloudIds.length === 0) return finish();
    const owner = await userId();
    const { data, error } = await client
      .from('sketches')
      .select(DUPLICATE_COLUMNS)
      .eq('user_id', owner)
      .in('id', cloudIds);
    fail(error);
    for (const row of (data ?? []) as DuplicateRow[]) {
      // A failed copy is skipped; the count tells the caller how many were made.
      if (await duplicateCloudRow(owner, row).catch(() => false)) duplicated += 1;
    }
    return finish();
  }

  return {
    listSketches,
    loadSketchContent,
    saveSketch,
    renameSketch,
    deleteSketches,
    duplicateSketches,
  };
}

export type SketchLibrary = ReturnType<typeof createSketchLibrary>;

const hostSketches: LocalSketchPort = {
  list: listLocalSketches,
  read: readLocalSketch,
  write: writeLocalSketch,
  rename: renameLocalSketch,
  remove: deleteLocalSketches,
};

let shared: SketchLibrary | null = null;

/** The library of the signed-in page: the shared backend client and the host's sketch files. */
export function sketchLibrary(): SketchLibrary {
  shared ??= createSketchLibrary({
    client: backend(),
    local: hostSketches,
    fetch: (input, init) => globalThis.fetch(input, init),
    now: () => new Date(),
    newId: () => crypto.randomUUID(),
    log: (message, error) => console.error(message, error),
  });
  return shared;
}
