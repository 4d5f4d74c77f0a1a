// Row operations that the brush and font stores share: own items, community lists, adding a
// community item, publishing and linking. Each store maps the rows to its own records.
import type { SupabaseClient } from '@supabase/supabase-js';
import { countMany, publisherProfiles, type CommunityTables } from './community';

type Failure = { error: string };

/** What every community item carries, whatever its kind. */
export interface CommunityItemBase {
  id: string;
  authorDisplayName: string | null;
  authorAvatarUrl: string | null;
  heartsCount: number;
  downloadsCount: number;
  hearted: boolean;
}

/** What an own item carries once it is published. */
export interface PublishedCounts {
  communityHeartsCount?: number;
  communityDownloadsCount?: number;
}

/** Own items with the counts of their published copies, counted from the rows. */
export async function withCommunityCounts<T extends PublishedCounts>(
  client: SupabaseClient,
  tables: CommunityTables,
  items: T[],
  publishedId: (item: T) => string | null,
): Promise<T[]> {
  const ids = items.flatMap((item) => publishedId(item) ?? []);
  const counts = await countMany(client, tables, ids);
  return items.map((item) => {
    const id = publishedId(item);
    if (!id) return item;
    return {
      ...item,
      communityHeartsCount: counts.hearts.get(id) ?? 0,
      communityDownloadsCount: counts.downloads.get(id) ?? 0,
    };
  });
}

/** The ids among `ids` that the user has hearted. */
async function heartedByUser(
  client: SupabaseClient,
  tables: CommunityTables,
  userId: string,
  ids: readonly string[],
): Promise<Set<string>> {
  if (ids.length === 0) return new Set();
  const { data } = await client
    .from(tables.hearts)
    .select(tables.itemKey)
    .eq('user_id', userId)
    .in(tables.itemKey, [...ids]);
  const rows = (data ?? []) as unknown as Record<string, unknown>[];
  return new Set(rows.map((row) => String(row[tables.itemKey])));
}

/**
 * The community list, newest first, with the user's own hearts, counts from the rows and the
 * publishers' current names and photos; empty on failure.
 */
export async function listCommunityItems<
  Row extends { id: string; user_id: string },
  Item extends CommunityItemBase,
>(
  client: SupabaseClient,
  tables: CommunityTables,
  userId: string,
  toItem: (row: Row) => Item,
): Promise<Item[]> {
  const { data, error } = await client
    .from(tables.community)
    .select('*')
    .order('created_at', { ascending: false });
  if (error || !data) return [];
  const rows = data as Row[];
  const ids = rows.map((row) => row.id);
  const [mine, counts, authors] = await Promise.all([
    heartedByUser(client, tables, userId, ids),
    countMany(client, tables, ids),
    publisherProfiles(
      client,
      rows.map((row) => row.user_id),
    ),
  ]);
  return rows.map((row) => {
    const item = toItem(row);
    const author = authors.get(row.user_id);
    return {
      ...item,
      hearted: mine.has(row.id),
      heartsCount: counts.hearts.get(row.id) ?? item.heartsCount,
      downloadsCount: counts.downloads.get(row.id) ?? item.downloadsCount,
      authorDisplayName: author?.displayName || item.authorDisplayName,
      authorAvatarUrl: author?.avatarUrl ?? item.authorAvatarUrl,
    };
  });
}

/** One of the user's own rows, or null. */
export async function ownRow<Row>(
  client: SupabaseClient,
  tables: CommunityTables,
  userId: string,
  id: string,
): Promise<Row | null> {
  const { data } = await client
    .from(tables.user)
    .select('*')
    .eq('id', id)
    .eq('user_id', userId)
    .maybeSingle<Row>();
  return data;
}

/** Inserts an own row and answers it as stored, or the failure with its fallback text. */
export async function insertOwnRow<Row>(
  client: SupabaseClient,
  tables: CommunityTables,
  row: Record<string, unknown>,
  fallback: string,
): Promise<{ row: Row } | Failure> {
  const { data, error } = await client.from(tables.user).insert(row).select('*').single<Row>();
  if (error || !data) return { error: error?.message || fallback };
  return { row: data };
}

export async function deleteOwnRow(
  client: SupabaseClient,
  tables: CommunityTables,
  userId: string,
  id: string,
): Promise<{ error?: string }> {
  const { error } = await client.from(tables.user).delete().eq('id', id).eq('user_id', userId);
  return error ? { error: error.message } : {};
}

/** Points an own item at its published copy. */
export async function linkOwnRow(
  client: SupabaseClient,
  tables: CommunityTables,
  userId: string,
  ownId: string,
  communityId: string,
  now: string,
): Promise<{ error?: string }> {
  const { error } = await client
    .from(tables.user)
    .update({ [tables.communityLink]: communityId, updated_at: now })
    .eq('id', ownId)
    .eq('user_id', userId);
  return error ? { error: error.message } : {};
}

/**
 * Before adding community item `id` to the user's own: its community row (the `columns` asked
 * for), a refusal when the user published it, or the copy the user already saved.
 */
export async function sourceForAdding<Source extends { user_id: string }, Row>(
  client: SupabaseClient,
  tables: CommunityTables,
  userId: string,
  id: string,
  columns: string,
): Promise<{ source: Source | null } | { saved: Row } | Failure> {
  const { data: source } = await client
    .from(tables.community)
    .select(columns)
    .eq('id', id)
    .maybeSingle<Source>();
  if (source?.user_id === userId) {
    return { error: `You can't add your own ${tables.noun} from the community tab.` };
  }
  const { data: saved } = await client
    .from(tables.user)
    .select('*')
    .eq('user_id', userId)
    .eq(tables.sourceLink, id)
    .limit(1)
    .maybeSingle<Row>();
  return saved ? { saved } : { source };
}

/**
 * Publishes own item `ownId`: updates its earlier community row (keeping the cached counts) or
 * inserts a new one. `created` tells which.
 */
export async function publishRow<Row>(
  client: SupabaseClient,
  tables: CommunityTables,
  userId: string,
  ownId: string,
  fields: Record<string, unknown>,
): Promise<{ row: Row; created: boolean } | Failure> {
  const { data: existing } = await client
    .from(tables.community)
    .select('id')
    .eq('user_id', userId)
    .eq(tables.localKey, ownId)
    .limit(1)
    .maybeSingle<{ id: string }>();
  if (existing) {
    const { data, error } = await client
      .from(tables.community)
      .update(fields)
      .eq('id', existing.id)
      .eq('user_id', userId)
      .select('*')
      .maybeSingle<Row>();
    if (error || !data) return { error: error?.message || `Failed to update ${tables.noun}.` };
    return { row: data, created: false };
  }
  const { data, error } = await client
    .from(tables.community)
    .insert({ ...fields, user_id: userId, [tables.localKey]: ownId })
    .select('*')
    .single<Row>();
  if (error || !data) return { error: error?.message || `Failed to publish ${tables.noun}.` };
  return { row: data, created: true };
}
