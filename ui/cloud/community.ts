import type { SupabaseClient } from '@supabase/supabase-js';

/** Answer of every write without a session. */
export const NOT_AUTHENTICATED = 'Not authenticated';

/** The tables and columns of one kind of community item (brushes or fonts). */
export interface CommunityTables {
  /** The item's name in messages. */
  noun: 'brush' | 'font';
  user: 'user_brushes' | 'user_fonts';
  community: 'community_brushes' | 'community_fonts';
  hearts: 'community_brush_hearts' | 'community_font_hearts';
  downloads: 'community_brush_downloads' | 'community_font_downloads';
  itemKey: 'brush_id' | 'font_id';
  communityLink: 'community_brush_id' | 'community_font_id';
  sourceLink: 'source_community_brush_id' | 'source_community_font_id';
  localKey: 'local_brush_id' | 'local_font_id';
}

export const BRUSH_TABLES: CommunityTables = {
  noun: 'brush',
  user: 'user_brushes',
  community: 'community_brushes',
  hearts: 'community_brush_hearts',
  downloads: 'community_brush_downloads',
  itemKey: 'brush_id',
  communityLink: 'community_brush_id',
  sourceLink: 'source_community_brush_id',
  localKey: 'local_brush_id',
};

export const FONT_TABLES: CommunityTables = {
  noun: 'font',
  user: 'user_fonts',
  community: 'community_fonts',
  hearts: 'community_font_hearts',
  downloads: 'community_font_downloads',
  itemKey: 'font_id',
  communityLink: 'community_font_id',
  sourceLink: 'source_community_font_id',
  localKey: 'local_font_id',
};

export interface Counts {
  hearts: Map<string, number>;
  downloads: Map<string, number>;
}

export interface HeartResult {
  hearted: boolean;
  heartsCount: number;
  error?: string;
}

export type DownloadResult =
  | { downloadsCount: number }
  | { alreadyRecorded: true; downloadsCount: number }
  | { error: string };

export interface LeaderboardItem {
  userId: string;
  authorDisplayName: string | null;
  authorAvatarUrl: string | null;
  heartsCount: number;
  downloadsCount: number;
}

export interface LeaderboardEntry {
  userId: string;
  displayName: string;
  avatarUrl: string | null;
  totalHearts: number;
  totalDownloads: number;
  itemCount: number;
}

const UNIQUE_VIOLATION = '23505';

/** The signed-in user's id, or null. */
export async function currentUserId(client: SupabaseClient): Promise<string | null> {
  const { data } = await client.auth.getUser();
  return data.user?.id ?? null;
}

export const trimmed = (text: string | null | undefined): string => (text ?? '').trim();

/** Hearts or downloads per item, counted from the rows (not the cached columns). */
async function countPerItem(
  client: SupabaseClient,
  table: string,
  key: string,
  ids: readonly string[],
): Promise<Map<string, number>> {
  const counts = new Map<string, number>();
  if (ids.length === 0) return counts;
  const { data, error } = await client
    .from(table)
    .select(key)
    .in(key, [...ids]);
  if (error) return counts;
  for (const row of (data ?? []) as unknown as Record<string, string>[]) {
    const id = row[key];
    if (id) counts.set(id, (counts.get(id) ?? 0) + 1);
  }
  return counts;
}

export async function countMany(
  client: SupabaseClient,
  tables: CommunityTables,
  ids: readonly string[],
): Promise<Counts> {
  const [hearts, downloads] = await Promise.all([
    countPerItem(client, tables.hearts, tables.itemKey, ids),
    countPerItem(client, tables.downloads, tables.itemKey, ids),
  ]);
  return { hearts, downloads };
}

async function exactCount(client: SupabaseClient, table: string, key: string, id: string) {
  const { count } = await client
    .from(table)
    .select('id', { count: 'exact', head: true })
    .eq(key, id);
  return count ?? 0;
}

/** Recounts one item's rows and writes the count into the item's cached column. */
async function recount(
  client: SupabaseClient,
  tables: CommunityTables,
  id: string,
  which: 'hearts' | 'downloads',
): Promise<number> {
  const count = await exactCount(client, tables[which], tables.itemKey, id);
  await client
    .from(tables.community)
    .update({ [`${which}_count`]: count })
    .eq('id', id);
  return count;
}

export async function toggleHeart(
  client: SupabaseClient,
  tables: CommunityTables,
  id: string,
): Promise<HeartResult> {
  const userId = await currentUserId(client);
  if (!userId) {
    const heartsCount = await exactCount(client, tables.hearts, tables.itemKey, id);
    return { hearted: false, heartsCount, error: NOT_AUTHENTICATED };
  }
  const { data: existing } = await client
    .from(tables.hearts)
    .select('id')
    .eq(tables.itemKey, id)
    .eq('user_id', userId)
    .maybeSingle();
  const wasHearted = existing !== null;
  const { error } = wasHearted
    ? await client.from(tables.hearts).delete().eq(tables.itemKey, id).eq('user_id', userId)
    : await client.from(tables.hearts).insert({ [tables.itemKey]: id, user_id: userId });
  if (error) {
    const heartsCount = await exactCount(client, tables.hearts, tables.itemKey, id);
    return { hearted: wasHearted, heartsCount, error: error.message };
  }
  return { hearted: !wasHearted, heartsCount: await recount(client, tables, id, 'hearts') };
}

export async function recordDownload(
  client: SupabaseClient,
  tables: CommunityTables,
  id: string,
): Promise<DownloadResult> {
  const userId = await currentUserId(client);
  if (!userId) return { error: NOT_AUTHENTICATED };
  const { error } = await client
    .from(tables.downloads)
    .insert({ [tables.itemKey]: id, user_id: userId });
  const downloadsCount = await recount(client, tables, id, 'downloads');
  if (!error) return { downloadsCount };
  if (error.code === UNIQUE_VIOLATION) return { alreadyRecorded: true, downloadsCount };
  return { error: error.message };
}

export async function takeDown(
  client: SupabaseClient,
  tables: CommunityTables,
  id: string,
  now: () => Date,
): Promise<{ error?: string }> {
  const userId = await currentUserId(client);
  if (!userId) return { error: NOT_AUTHENTICATED };
  const { error } = await client.from(tables.community).delete().eq('id', id);
  if (error) return { error: error.message };
  await client
    .from(tables.user)
    .update({ [tables.communityLink]: null, updated_at: now().toISOString() })
    .eq('user_id', userId)
    .eq(tables.communityLink, id);
  return {};
}

/** Current names and photos of the publishers, by user id. */
export async function publisherProfiles(
  client: SupabaseClient,
  userIds: readonly string[],
): Promise<Map<string, { displayName: string | null; avatarUrl: string | null }>> {
  const profiles = new Map<string, { displayName: string | null; avatarUrl: string | null }>();
  const unique = [...new Set(userIds)];
  if (unique.length === 0) return profiles;
  const { data } = await client
    .from('users')
    .select('id, display_name, avatar_url')
    .in('id', unique);
  for (const row of (data ?? []) as {
    id: string;
    display_name: string | null;
    avatar_url: string | null;
  }[]) {
    profiles.set(row.id, { displayName: row.display_name, avatarUrl: row.avatar_url });
  }
  return profiles;
}

/** Artists ranked by hearts, then downloads, then name. */
export function rankArtists(items: readonly LeaderboardItem[]): LeaderboardEntry[] {
  const groups = new Map<string, LeaderboardEntry>();
  for (const item of items) {
    const entry = groups.get(item.userId) ?? {
      userId: item.userId,
      displayName: item.authorDisplayName || 'Artist',
      avatarUrl: item.authorAvatarUrl,
      totalHearts: 0,
      totalDownloads: 0,
      itemCount: 0,
    };
    entry.totalHearts += item.heartsCount;
    entry.totalDownloads += item.downloadsCount;
    entry.itemCount += 1;
    groups.set(item.userId, entry);
  }
  return [...groups.values()].sort(
    (a, b) =>
      b.totalHearts - a.totalHearts ||
      b.totalDownloads - a.totalDownloads ||
      a.displayName.localeCompare(b.displayName),
  );
}
