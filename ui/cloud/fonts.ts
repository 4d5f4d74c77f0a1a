import type { SupabaseClient } from '@supabase/supabase-js';
import {
  countMany,
  currentUserId,
  FONT_TABLES,
  NOT_AUTHENTICATED,
  publisherProfiles,
  rankArtists,
  recordDownload,
  takeDown,
  toggleHeart,
  trimmed,
  type LeaderboardItem,
} from './community';

export type FontStyle = 'serif' | 'sans' | 'decorative';

export const FONT_STYLES: readonly { id: FontStyle; label: string; shortLabel: string }[] = [
  { id: 'serif', label: 'Serif', shortLabel: 'Serif' },
  { id: 'sans', label: 'Sans serif', shortLabel: 'Sans' },
  { id: 'decorative', label: 'Decorative', shortLabel: 'Decorative' },
];

/** A stored style outside the known three reads as sans serif. */
export function readFontStyle(value: unknown): FontStyle {
  return FONT_STYLES.find((style) => style.id === value)?.id ?? 'sans';
}

export interface UserFont {
  id: string;
  name: string;
  description: string;
  fontStyle: FontStyle;
  fileUrl: string | null;
  fileKey: string | null;
  fileName: string | null;
  communityFontId: string | null;
  sourceCommunityFontId: string | null;
  authorDisplayName: string | null;
  communityHeartsCount?: number;
  communityDownloadsCount?: number;
}

export interface CommunityFont {
  id: string;
  userId: string;
  localFontId: string | null;
  name: string;
  description: string;
  fontStyle: FontStyle;
  fileUrl: string | null;
  fileKey: string | null;
  fileName: string | null;
  authorDisplayName: string | null;
  authorAvatarUrl: string | null;
  heartsCount: number;
  downloadsCount: number;
  hearted: boolean;
  createdAt: string;
  updatedAt: string;
}

export interface UploadFontInput {
  name: string;
  description: string;
  fontStyle: string;
  fileUrl: string;
  fileKey: string;
  fileName: string;
}

export interface PublishFontInput {
  userFontId: string;
  name: string;
  description: string;
  authorDisplayName: string | null;
  authorAvatarUrl: string | null;
}

interface FontFileColumns {
  file_url: string | null;
  file_key: string | null;
  file_name: string | null;
}

interface UserFontRow extends FontFileColumns {
  id: string;
  name: string;
  description: string | null;
  font_style: string | null;
  community_font_id: string | null;
  source_community_font_id: string | null;
  author_display_name: string | null;
}

interface CommunityFontRow extends FontFileColumns {
  id: string;
  user_id: string;
  local_font_id: string | null;
  name: string;
  description: string | null;
  font_style: string | null;
  author_display_name: string | null;
  author_avatar_url: string | null;
  hearts_count: number | null;
  downloads_count: number | null;
  created_at: string;
  updated_at: string;
}

type Failure = { error: string };

const toUserFont = (row: UserFontRow): UserFont => ({
  id: row.id,
  name: row.name,
  description: row.description ?? '',
  fontStyle: readFontStyle(row.font_style),
  fileUrl: row.file_url,
  fileKey: row.file_key,
  fileName: row.file_name,
  communityFontId: row.community_font_id,
  sourceCommunityFontId: row.source_community_font_id,
  authorDisplayName: row.author_display_name,
});

const toCommunityFont = (row: CommunityFontRow): CommunityFont => ({
  id: row.id,
  userId: row.user_id,
  localFontId: row.local_font_id,
  name: row.name,
  description: row.description ?? '',
  fontStyle: readFontStyle(row.font_style),
  fileUrl: row.file_url,
  fileKey: row.file_key,
  fileName: row.file_name,
  authorDisplayName: row.author_display_name,
  authorAvatarUrl: row.author_avatar_url,
  heartsCount: row.hearts_count ?? 0,
  downloadsCount: row.downloads_count ?? 0,
  hearted: false,
  createdAt: row.created_at,
  updatedAt: row.updated_at,
});

export function createFontStore(deps: { client: SupabaseClient; now: () => Date }) {
  const { client } = deps;
  const tables = FONT_TABLES;
  const nowText = () => deps.now().toISOString();

  async function ownFont(userId: string, id: string): Promise<UserFontRow | null> {
    const { data } = await client
      .from(tables.user)
      .select('*')
      .eq('id', id)
      .eq('user_id', userId)
      .maybeSingle<UserFontRow>();
    return data;
  }

  async function listUserFonts(): Promise<UserFont[]> {
    const userId = await currentUserId(client);
    if (!userId) return [];
    const { data, error } = await client
      .from(tables.user)
      .select('*')
      .eq('user_id', userId)
      .order('updated_at', { ascending: false });
    if (error || !data) return [];
    const fonts = (data as UserFontRow[]).map(toUserFont);
    const ids = fonts.flatMap((font) => (font.communityFontId ? [font.communityFontId] : []));
    const counts = await countMany(client, tables, ids);
    return fonts.map((font) =>
      font.communityFontId
        ? {
            ...font,
            communityHeartsCount: counts.hearts.get(font.communityFontId) ?? 0,
            communityDownloadsCount: counts.downloads.get(font.communityFontId) ?? 0,
          }
        : font,
    );
  }

  async function uploadUserFont(input: UploadFontInput): Promise<{ font: UserFont } | Failure> {
    const userId = await currentUserId(client);
    if (!userId) return { error: NOT_AUTHENTICATED };
    const name = input.name.trim();
    if (!name) return { error: 'Font name is required.' };
    if (!FONT_STYLES.some((style) => style.id === input.fontStyle)) {
      return { error: 'Choose whether this font is serif, sans serif, or decorative.' };
    }
    if (!input.fileUrl.trim() || !input.fileKey.trim()) return { error: 'Font file is required.' };
    const { data, error } = await client
      .from(tables.user)
      .insert({
        user_id: userId,
        name,
        description: input.description.trim(),
        font_style: input.fontStyle,
        file_url: input.fileUrl,
        file_key: input.fileKey,
        file_name: input.fileName,
        updated_at: nowText(),
      })
      .select('*')
      .single<UserFontRow>();
    if (error || !data) return { error: error?.message || 'Failed to save font.' };
    return { font: toUserFont(data) };
  }

  async function deleteUserFont(id: string): Promise<{ error?: string }> {
    const userId = await currentUserId(client);
    if (!userId) return { error: NOT_AUTHENTICATED };
    const { error } = await client.from(tables.user).delete().eq('id', id).eq('user_id', userId);
    return error ? { error: error.message } : {};
  }

  async function linkUserFontToCommunity(
    userFontId: string,
    communityId: string,
  ): Promise<{ error?: string }> {
    const userId = await currentUserId(client);
    if (!userId) return { error: NOT_AUTHENTICATED };
    const font = await ownFont(userId, userFontId);
    if (!font) return { error: 'Font not found.' };
    const { error } = await client
      .from(tables.user)
      .update({ community_font_id: communityId, updated_at: nowText() })
      .eq('id', userFontId)
      .eq('user_id', userId);
    if (error) return { error: error.message };
    await client
      .from(tables.community)
      .update({ font_style: readFontStyle(font.font_style) })
      .eq('id', communityId)
      .eq('user_id', userId);
    return {};
  }

  async function addCommunityFont(
    font: CommunityFont,
  ): Promise<{ font: UserFont; alreadySaved?: true } | Failure> {
    const userId = await currentUserId(client);
    if (!userId) return { error: NOT_AUTHENTICATED };
    const { data: source } = await client
      .from(tables.community)
      .select('user_id, font_style')
      .eq('id', font.id)
      .maybeSingle<{ user_id: string; font_style: string | null }>();
    if (source?.user_id === userId) {
      return { error: "You can't add your own font from the community tab." };
    }
    const { data: existing } = await client
      .from(tables.user)
      .select('*')
      .eq('user_id', userId)
      .eq('source_community_font_id', font.id)
      .limit(1)
      .maybeSingle<UserFontRow>();
    if (existing) return { font: toUserFont(existing), alreadySaved: true };
    const { data, error } = await client
      .from(tables.user)
      .insert({
        user_id: userId,
        name: font.name.trim(),
        description: trimmed(font.description),
        font_style: readFontStyle(source?.font_style ?? font.fontStyle),
        file_url: font.fileUrl,
        file_key: font.fileKey,
        file_name: font.fileName,
        source_community_font_id: font.id,
        author_display_name: trimmed(font.authorDisplayName) || 'Community',
      })
      .select('*')
      .single<UserFontRow>();
    if (error || !data) return { error: error?.message || 'Failed to save font.' };
    return { font: toUserFont(data) };
  }

  async function listCommunityFonts(): Promise<CommunityFont[]> {
    const userId = await currentUserId(client);
    if (!userId) return [];
    const { data, error } = await client
      .from(tables.community)
      .select('*')
      .order('created_at', { ascending: false });
    if (error || !data) return [];
    const rows = data as CommunityFontRow[];
    const ids = rows.map((row) => row.id);
    const [mine, counts, authors] = await Promise.all([
      ids.length === 0
        ? Promise.resolve(new Set<string>())
        : client
            .from(tables.hearts)
            .select('font_id')
            .eq('user_id', userId)
            .in('font_id', ids)
            .then(({ data: hearts }) => new Set((hearts ?? []).map((h) => String(h.font_id)))),
      countMany(client, tables, ids),
      publisherProfiles(
        client,
        rows.map((row) => row.user_id),
      ),
    ]);
    return rows.map((row) => {
      const font = toCommunityFont(row);
      const author = authors.get(row.user_id);
      return {
        ...font,
        hearted: mine.has(row.id),
        heartsCount: counts.hearts.get(row.id) ?? font.heartsCount,
        downloadsCount: counts.downloads.get(row.id) ?? font.downloadsCount,
        authorDisplayName: author?.displayName || font.authorDisplayName,
        authorAvatarUrl: author?.avatarUrl ?? font.authorAvatarUrl,
      };
    });
  }

  async function publishFont(input: PublishFontInput): Promise<{ font: CommunityFont } | Failure> {
    const userId = await currentUserId(client);
    if (!userId) return { error: NOT_AUTHENTICATED };
    const name = input.name.trim();
    if (!name) return { error: 'Font name is required.' };
    const own = await ownFont(userId, input.userFontId);
    if (!own) return { error: 'Font not found.' };
    const style = readFontStyle(own.font_style);
    const fields = {
      name,
      description: input.description.trim(),
      font_style: style,
      file_url: own.file_url,
      file_key: own.file_key,
      file_name: own.file_name,
      author_display_name: trimmed(input.authorDisplayName) || 'Artist',
      author_avatar_url: input.authorAvatarUrl ?? null,
      updated_at: nowText(),
    };
    const { data: existing } = await client
      .from(tables.community)
      .select('id')
      .eq('user_id', userId)
      .eq('local_font_id', input.userFontId)
      .limit(1)
      .maybeSingle<{ id: string }>();
    let result: { font: CommunityFont } | Failure;
    if (existing) {
      const { data, error } = await client
        .from(tables.community)
        .update(fields)
        .eq('id', existing.id)
        .eq('user_id', userId)
        .select('*')
        .maybeSingle<CommunityFontRow>();
      result =
        error || !data
          ? { error: error?.message || 'Failed to update font.' }
          : { font: toCommunityFont(data) };
    } else {
      const { data, error } = await client
        .from(tables.community)
        .insert({ ...fields, user_id: userId, local_font_id: input.userFontId })
        .select('*')
        .single<CommunityFontRow>();
      result =
        error || !data
          ? { error: error?.message || 'Failed to publish font.' }
          : { font: { ...toCommunityFont(data), heartsCount: 0, downloadsCount: 0 } };
    }
    if (!('error' in result)) {
      await client
        .from(tables.user)
        .update({ font_style: style, updated_at: nowText() })
        .eq('id', input.userFontId)
        .eq('user_id', userId);
    }
    return result;
  }

  async function loadFontCommunityTotals(): Promise<{
    totalHearts: number;
    totalDownloads: number;
  }> {
    const userId = await currentUserId(client);
    const mine = (await listCommunityFonts()).filter((font) => font.userId === userId);
    return {
      totalHearts: mine.reduce((sum, font) => sum + font.heartsCount, 0),
      totalDownloads: mine.reduce((sum, font) => sum + font.downloadsCount, 0),
    };
  }

  return {
    listUserFonts,
    uploadUserFont,
    deleteUserFont,
    linkUserFontToCommunity,
    addCommunityFont,
    listCommunityFonts,
    publishFont,
    takeDownFont: (id: string) => takeDown(client, tables, id, deps.now),
    recordFontDownload: (id: string) => recordDownload(client, tables, id),
    toggleFontHeart: (id: string) => toggleHeart(client, tables, id),
    loadFontCommunityTotals,
  };
}

export type FontStore = ReturnType<typeof createFontStore>;

/** Artists of community fonts, most liked first. */
export function buildFontLeaderboard(items: readonly LeaderboardItem[]) {
  return rankArtists(items).map(({ itemCount, ...entry }) => ({ ...entry, fontCount: itemCount }));
}
