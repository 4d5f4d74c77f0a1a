import type { SupabaseClient } from '@supabase/supabase-js';
import { backend } from './backendClient';
import {
  BRUSH_TABLES,
  countMany,
  currentUserId,
  NOT_AUTHENTICATED,
  rankArtists,
  recordDownload,
  takeDown,
  toggleHeart,
  type LeaderboardItem,
} from './community';
import {
  addCommunityCopy,
  communityRecord,
  deleteOwnRow,
  insertOwnRow,
  linkOwnRow,
  listCommunityItems,
  listOwnRows,
  ownRow,
  ownRowAnswer,
  publishedFields,
  publishRow,
  withCommunityCounts,
  type CommunityRecord,
  type CommunityRowBase,
  type PublishText,
} from './communityItems';
import {
  defaultStorage,
  removeObsoleteCreatedBrushes,
  type PreferenceStorage,
} from '../shared/preferences';

/** The brush definition as stored; the engine normalises it. */
export type BrushSettings = Record<string, unknown>;

export interface UserBrush {
  id: string;
  name: string;
  description: string;
  settings: BrushSettings;
  previewDataUrl: string | null;
  imageTextureDataUrl: string | null;
  communityBrushId: string | null;
  sourceCommunityBrushId: string | null;
  authorDisplayName: string | null;
  communityHeartsCount?: number;
  communityDownloadsCount?: number;
}

export interface CommunityBrush extends CommunityRecord {
  localBrushId: string | null;
  name: string;
  description: string;
  settings: BrushSettings;
  previewDataUrl: string | null;
}

export interface BrushLeaderboardEntry {
  userId: string;
  displayName: string;
  avatarUrl: string | null;
  totalHearts: number;
  totalDownloads: number;
  brushCount: number;
}

export interface SaveBrushInput {
  id: string | null;
  name: string;
  description: string;
  /** Any partial or older record; it is normalised before storing. */
  settings: object;
  previewDataUrl: string | null;
  imageTextureDataUrl: string | null;
}

export interface PublishBrushInput extends PublishText {
  userBrushId: string;
  /** Any partial or older record; it is normalised before storing. */
  settings: object;
  previewDataUrl: string | null;
}

export interface BrushDeps {
  client: SupabaseClient;
  /** The engine's normalisation of a brush definition, applied before storing. */
  normalize: (settings: unknown) => BrushSettings;
  /**
   * The same for a user's brush read back from the backend, which drops tool fields first;
   * `normalize` when not given.
   */
  normalizeStored?: (settings: unknown) => BrushSettings;
  now: () => Date;
  /** Where the obsolete created-brushes key is dropped; the web view's local storage by default. */
  storage?: PreferenceStorage | null;
}

type Failure = { error: string };
type BrushAnswer = { brush: UserBrush } | Failure;

interface UserBrushRow {
  id: string;
  name: string;
  description: string | null;
  settings: unknown;
  preview_data_url: string | null;
  image_texture_data_url?: string | null;
  community_brush_id: string | null;
  source_community_brush_id: string | null;
  author_display_name: string | null;
}

interface CommunityBrushRow extends CommunityRowBase {
  local_brush_id: string | null;
  name: string;
  description: string | null;
  settings: unknown;
  preview_data_url: string | null;
}

const WITHOUT_STAMPS =
  'id, user_id, name, description, settings, preview_data_url, community_brush_id, ' +
  'source_community_brush_id, author_display_name, created_at, updated_at';
const COPY_SUFFIX = ' (copy)';

/** Brush name of a duplicate: one " (copy)" at most, "Brush" for a blank name. */
export function copyName(name: string): string {
  const base = name.trim() || 'Brush';
  return base.endsWith(COPY_SUFFIX) ? base : base + COPY_SUFFIX;
}

export function createBrushStore(deps: BrushDeps) {
  const { client } = deps;
  const tables = BRUSH_TABLES;
  const nowText = () => deps.now().toISOString();
  const normalizeStored = deps.normalizeStored ?? deps.normalize;

  const toUserBrush = (row: UserBrushRow): UserBrush => ({
    id: row.id,
    name: row.name,
    description: row.description ?? '',
    settings: normalizeStored(row.settings),
    previewDataUrl: row.preview_data_url,
    imageTextureDataUrl: row.image_texture_data_url ?? null,
    communityBrushId: row.community_brush_id,
    sourceCommunityBrushId: row.source_community_brush_id,
    authorDisplayName: row.author_display_name,
  });

  const asBrush = ownRowAnswer('brush', toUserBrush);

  const withCounts = (brushes: UserBrush[]) =>
    withCommunityCounts(client, tables, brushes, (brush) => brush.communityBrushId);

  async function listUserBrushes(withStamps = true): Promise<UserBrush[]> {
    removeObsoleteCreatedBrushes(deps.storage === undefined ? defaultStorage() : deps.storage);
    const rows = await listOwnRows<UserBrushRow>(client, tables, withStamps ? '*' : WITHOUT_STAMPS);
    return withCounts(rows.map(toUserBrush));
  }

  async function getUserBrush(id: string): Promise<UserBrush | null> {
    const userId = await currentUserId(client);
    if (!userId) return null;
    const row = await ownRow<UserBrushRow>(client, tables, userId, id);
    if (!row) return null;
    return (await withCounts([toUserBrush(row)]))[0] ?? null;
  }

  async function saveUserBrush(input: SaveBrushInput): Promise<BrushAnswer> {
    const userId = await currentUserId(client);
    if (!userId) return { error: NOT_AUTHENTICATED };
    const name = input.name.trim();
    if (!name) return { error: 'Brush name is required.' };
    const row = {
      name,
      description: input.description.trim(),
      settings: deps.normalize(input.settings),
      preview_data_url: input.previewDataUrl,
      image_texture_data_url: input.imageTextureDataUrl ?? null,
      updated_at: nowText(),
    };
    if (input.id === null) {
      return asBrush(
        await insertOwnRow(client, tables, { ...row, user_id: userId }, 'Failed to save brush.'),
      );
    }
    // A brush added from the community is never changed in place.
    const { data, error } = await client
      .from(tables.user)
      .update(row)
      .eq('id', input.id)
      .eq('user_id', userId)
      .is(tables.sourceLink, null)
      .select('*')
      .maybeSingle<UserBrushRow>();
    if (error || !data) return { error: error?.message || 'Failed to update brush.' };
    return { brush: toUserBrush(data) };
  }

  async function duplicateUserBrush(id: string): Promise<BrushAnswer> {
    const userId = await currentUserId(client);
    if (!userId) return { error: NOT_AUTHENTICATED };
    const { data: source, error: readError } = await client
      .from(tables.user)
      .select('*')
      .eq('id', id)
      .eq('user_id', userId)
      .maybeSingle<UserBrushRow>();
    if (readError) return { error: readError.message };
    if (!source) return { error: 'Brush not found.' };
    const copy = {
      user_id: userId,
      name: copyName(source.name),
      description: source.description,
      settings: deps.normalize(source.settings),
      preview_data_url: source.preview_data_url,
      image_texture_data_url: source.image_texture_data_url ?? null,
    };
    return asBrush(await insertOwnRow(client, tables, copy, 'Failed to duplicate brush.'));
  }

  async function linkUserBrushToCommunity(
    userBrushId: string,
    communityId: string,
  ): Promise<{ error?: string }> {
    const userId = await currentUserId(client);
    if (!userId) return { error: NOT_AUTHENTICATED };
    return linkOwnRow(client, tables, userId, userBrushId, communityId, nowText());
  }

  async function addCommunityBrush(
    brush: CommunityBrush,
  ): Promise<{ brush: UserBrush; alreadySaved?: true } | Failure> {
    return asBrush(
      await addCommunityCopy<{ user_id: string }, UserBrushRow>(
        client,
        tables,
        brush,
        'user_id',
        () => ({
          settings: deps.normalize(brush.settings),
          preview_data_url: brush.previewDataUrl,
        }),
      ),
    );
  }

  const toCommunityBrush = (row: CommunityBrushRow): CommunityBrush => ({
    ...communityRecord(row),
    localBrushId: row.local_brush_id,
    name: row.name,
    description: row.description ?? '',
    settings: deps.normalize(row.settings),
    previewDataUrl: row.preview_data_url,
  });

  async function publishBrush(
    input: PublishBrushInput,
  ): Promise<{ brush: CommunityBrush } | Failure> {
    const userId = await currentUserId(client);
    if (!userId) return { error: NOT_AUTHENTICATED };
    const name = input.name.trim();
    if (!name) return { error: 'Brush name is required.' };
    const fields = {
      ...publishedFields(input, nowText()),
      settings: deps.normalize(input.settings),
      preview_data_url: input.previewDataUrl,
    };
    const published = await publishRow(
      client,
      tables,
      userId,
      input.userBrushId,
      fields,
      toCommunityBrush,
    );
    return 'error' in published ? published : { brush: published.item };
  }

  return {
    listUserBrushes,
    getUserBrush,
    saveUserBrush,
    deleteUserBrush: (id: string) => deleteOwnRow(client, tables, id),
    duplicateUserBrush,
    linkUserBrushToCommunity,
    addCommunityBrush,
    listCommunityBrushes: () => listCommunityItems(client, tables, toCommunityBrush),
    publishBrush,
    takeDownBrush: (id: string) => takeDown(client, tables, id, deps.now),
    recordBrushDownload: (id: string) => recordDownload(client, tables, id),
    toggleBrushHeart: (id: string) => toggleHeart(client, tables, id),
    loadCommunityTotals: () => loadCommunityTotals(client),
  };
}

export type BrushStore = ReturnType<typeof createBrushStore>;

let pageStore: Promise<BrushStore> | undefined;

async function bindPageBrushStore(): Promise<BrushStore> {
  // Loaded on first use so that importing the data layer does not load the drawing core.
  const [{ sharedCore }, brush] = await Promise.all([
    import('../engine/loadCore'),
    import('../engine/brush'),
  ]);
  const core = brush.brushCore(await sharedCore());
  return createBrushStore({
    client: backend(),
    // Brush definitions are plain JSON records.
    normalize: (settings) => ({ ...brush.normalizeBrushDefinition(core, settings) }),
    normalizeStored: (settings) => ({ ...brush.normalizeStoredDefinition(core, settings) }),
    now: () => new Date(),
  });
}

/**
 * The page's one brush store: the shared backend client with the shared core's normalisers. Every
 * screen (the editor's brush list, the brush creator, Vovoz Ede) uses it; a failed core load is
 * tried again on the next call.
 */
export function pageBrushStore(): Promise<BrushStore> {
  pageStore ??= bindPageBrushStore().catch((error: unknown) => {
    pageStore = undefined;
    throw error;
  });
  return pageStore;
}

/** The signed-in user's brushes through the page's store, newest first; [] when signed out. */
export async function listUserBrushes(withStamps = true): Promise<UserBrush[]> {
  return (await pageBrushStore()).listUserBrushes(withStamps);
}

/** Artists of community brushes, most liked first. */
export function buildLeaderboard(items: readonly LeaderboardItem[]): BrushLeaderboardEntry[] {
  return rankArtists(items).map(({ itemCount, ...entry }) => ({ ...entry, brushCount: itemCount }));
}

export interface CommunityTotals {
  totalHearts: number;
  totalDownloads: number;
}

/** Hearts and downloads of the user's published brushes, counted from the rows. */
export async function loadCommunityTotals(
  client: SupabaseClient = backend(),
): Promise<CommunityTotals> {
  const none = { totalHearts: 0, totalDownloads: 0 };
  const userId = await currentUserId(client);
  if (!userId) return none;
  const { data, error } = await client
    .from(BRUSH_TABLES.community)
    .select('id')
    .eq('user_id', userId);
  if (error || !data || data.length === 0) return none;
  const counts = await countMany(
    client,
    BRUSH_TABLES,
    data.map((row) => String(row.id)),
  );
  const sum = (map: Map<string, number>) => [...map.values()].reduce((a, b) => a + b, 0);
  return { totalHearts: sum(counts.hearts), totalDownloads: sum(counts.downloads) };
}
