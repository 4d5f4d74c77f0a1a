// Row operations that the brush and font stores share: own items, community lists, adding a
// community item, publishing and linking. Each store maps the rows to its own records.
import type { SupabaseClient } from '@supabase/supabase-js';
import {
  countMany,
  currentUserId,
  NOT_AUTHENTICATED,
  publisherProfiles,
  trimmed,
  type CommunityTables,
} from './community';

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

/** What every community item carries as listed, whatever its kind. */
export interface CommunityRecord extends CommunityItemBase {
  userId: string;
  createdAt: string;
  updatedAt: string;
}

/** The columns every community row holds, whatever its kind. */
export interface CommunityRowBase {
  id: string;
  user_id: string;
  author_display_name: string | null;
  author_avatar_url: string | null;
  hearts_count: number | null;
  downloads_count: number | null;
  created_at: string;
  updated_at: string;
}

/** The kind-independent part of a community item, read from its row. */
export function communityRecord(row: CommunityRowBase): CommunityRecord {
  return {
    id: row.id,
    userId: row.user_id,
    authorDisplayName: row.author_display_name,
    authorAvatarUrl: row.author_avatar_url,
    heartsCount: row.hearts_count ?? 0,
    downloadsCount: row.downloads_count ?? 0,
    hearted: false,
    createdAt: row.created_at,
    updatedAt: row.updated_at,
  };
}

/** What an own item carries once it is published. */
export interface PublishedCounts {
  communityHeartsCount?: number;
  communityDownloadsCount?: number;
}

/** The first of the user's rows in `table` whose `column` holds `value` (its `columns`), or null. */
async function firstUserRow<Row>(
  client: SupabaseClient,
  table: string,
  columns: string,
  userId: string,
  column: string,
  value: string,
): Promise<Row | null> {
  const { data } = await client
    .from(table)
    .select(columns)
    .eq('user_id', userId)
    .eq(column, value)
    .limit(1)
    .maybeSingle<Row>();
  return data;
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
 * The community list, newest first, with the signed-in user's own hearts, counts from the rows and
 * the publishers' current names and photos; empty when signed out or on failure.
 */
export async function listCommunityItems<
  Row extends { id: string; user_id: string },
  Item extends CommunityItemBase,
>(client: SupabaseClient, tables: CommunityTables, toItem: (row: Row) => Item): Promise<Item[]> {
  const userId = await currentUserId(client);
  if (!userId) return [];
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
export function ownRow<Row>(
  client: SupabaseClient,
  tables: CommunityTables,
  userId: string,
  id: string,
): Promise<Row | null> {
  return firstUserRow<Row>(client, tables.user, '*', userId, 'id', id);
}

/** An answer holding an own row, with the row read as the store's record under `key`. */
export function ownRowAnswer<Key extends string, Row, Item>(key: Key, toItem: (row: Row) => Item) {
  type Answer = Record<Key, Item> & { alreadySaved?: true };
  return (answer: { row: Row; alreadySaved?: true } | Failure): Answer | Failure => {
    if ('error' in answer) return answer;
    const { row, ...saved } = answer;
    // A computed key widens to a string index; `key` is the one key of Answer.
    return { [key]: toItem(row), ...saved } as Answer;
  };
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

/** The signed-in user's own rows, most recently changed first; empty when signed out or on failure. */
export async function listOwnRows<Row>(
  client: SupabaseClient,
  tables: CommunityTables,
  columns = '*',
): Promise<Row[]> {
  const userId = await currentUserId(client);
  if (!userId) return [];
  const { data, error } = await client
    .from(tables.user)
    .select(columns)
    .eq('user_id', userId)
    .order('updated_at', { ascending: false });
  if (error || !data) return [];
  return data as unknown as Row[];
}

/** Deletes one of the signed-in user's own rows. */
export async function deleteOwnRow(
  client: SupabaseClient,
  tables: CommunityTables,
  id: string,
): Promise<{ error?: string }> {
  const userId = await currentUserId(client);
  if (!userId) return { error: NOT_AUTHENTICATED };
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
async function sourceForAdding<Source extends { user_id: string }, Row>(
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
  const saved = await firstUserRow<Row>(client, tables.user, '*', userId, tables.sourceLink, id);
  return saved ? { saved } : { source };
}

/** What a community item to add to the user's own carries, whatever its kind. */
export interface CommunityItemText {
  id: string;
  name: string;
  description: string;
  authorDisplayName: string | null;
}

/**
 * Adds community item `item` to the signed-in user's own: refused when the user published it, the
 * copy already saved when there is one, else a new own row that also holds `fields`, made from the
 * community row (the `columns` asked for).
 */
export async function addCommunityCopy<Source extends { user_id: string }, Row>(
  client: SupabaseClient,
  tables: CommunityTables,
  item: CommunityItemText,
  columns: string,
  fields: (source: Source | null) => Record<string, unknown>,
): Promise<{ row: Row; alreadySaved?: true } | Failure> {
  const userId = await currentUserId(client);
  if (!userId) return { error: NOT_AUTHENTICATED };
  const found = await sourceForAdding<Source, Row>(client, tables, userId, item.id, columns);
  if ('error' in found) return found;
  if ('saved' in found) return { row: found.saved, alreadySaved: true };
  const copy = {
    user_id: userId,
    name: item.name.trim(),
    description: trimmed(item.description),
    ...fields(found.source),
    [tables.sourceLink]: item.id,
    author_display_name: trimmed(item.authorDisplayName) || 'Community',
  };
  return insertOwnRow<Row>(client, tables, copy, `Failed to save ${tables.noun}.`);
}

/** What the user gives when publishing an own item, whatever its kind. */
export interface PublishText {
  name: string;
  description: string;
  authorDisplayName: string | null;
  authorAvatarUrl: string | null;
}

/** The columns of a published row that every kind fills the same way. */
export function publishedFields(input: PublishText, now: string): Record<string, unknown> {
  return {
    name: input.name.trim(),
    description: input.description.trim(),
    author_display_name: trimmed(input.authorDisplayName) || 'Artist',
    author_avatar_url: input.authorAvatarUrl ?? null,
    updated_at: now,
  };
}

/**
 * Publishes own item `ownId`: updates its earlier community row (keeping the cached counts) or
 * inserts a new one, whose counts start at nought.
 */
export async function publishRow<Row, Item extends CommunityItemBase>(
  client: SupabaseClient,
  tables: CommunityTables,
  userId: string,
  ownId: string,
  fields: Record<string, unknown>,
  toItem: (row: Row) => Item,
): Promise<{ item: Item } | Failure> {
  const existing = await firstUserRow<{ id: string }>(
    client,
    tables.community,
    'id',
    userId,
    tables.localKey,
    ownId,
  );
  if (existing) {
    const { data, error } = await client
      .from(tables.community)
      .update(fields)
      .eq('id', existing.id)
      .eq('user_id', userId)
      .select('*')
      .maybeSingle<Row>();
    if (error || !data) return { error: error?.message || `Failed to update ${tables.noun}.` };
    return { item: toItem(data) };
  }
  const { data, error } = await client
    .from(tables.community)
    .insert({ ...fields, user_id: userId, [tables.localKey]: ownId })
    .select('*')
    .single<Row>();
  if (error || !data) return { error: error?.message || `Failed to publish ${tables.noun}.` };
  return { item: { ...toItem(data), heartsCount: 0, downloadsCount: 0 } };
}
