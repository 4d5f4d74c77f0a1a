import type { SupabaseClient } from '@supabase/supabase-js';
import {
  currentUserId,
  FONT_TABLES,
  NOT_AUTHENTICATED,
  rankArtists,
  recordDownload,
  takeDown,
  toggleHeart,
  trimmed,
  type LeaderboardItem,
} from './community';
import {
  deleteOwnRow,
  insertOwnRow,
  linkOwnRow,
  listCommunityItems,
  ownRow,
  publishRow,
  sourceForAdding,
  withCommunityCounts,
} from './communityItems';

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

  const asFont = (answer: { row: UserFontRow } | Failure): { font: UserFont } | Failure =>
    'error' in answer ? answer : { font: toUserFont(answer.row) };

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
    return withCommunityCounts(client, tables, fonts, (font) => font.communityFontId);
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
    const row = {
      user_id: userId,
      name,
      description: input.description.trim(),
      font_style: input.fontStyle,
      file_url: input.fileUrl,
      file_key: input.fileKey,
      file_name: input.fileName,
      updated_at: nowText(),
    };
    return asFont(await insertOwnRow(client, tables, row, 'Failed to save font.'));
  }

  async function deleteUserFont(id: string): Promise<{ error?: string }> {
    const userId = await currentUserId(client);
    if (!userId) return { error: NOT_AUTHENTICATED };
    return deleteOwnRow(client, tables, userId, id);
  }

  async function linkUserFontToCommunity(
    userFontId: string,
    communityId: string,
  ): Promise<{ error?: string }> {
    const userId = await currentUserId(client);
    if (!userId) return { error: NOT_AUTHENTICATED };
    const font = await ownRow<UserFontRow>(client, tables, userId, userFontId);
    if (!font) return { error: 'Font not found.' };
    const linked = await linkOwnRow(client, tables, userId, userFontId, communityId, nowText());
    if (linked.error) return linked;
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
    const found = await sourceForAdding<
      { user_id: string; font_style: string | null },
      UserFontRow
    >(client, tables, userId, font.id, 'user_id, font_style');
    if ('error' in found) return found;
    if ('saved' in found) return { font: toUserFont(found.saved), alreadySaved: true };
    const copy = {
      user_id: userId,
      name: font.name.trim(),
      description: trimmed(font.description),
      font_style: readFontStyle(found.source?.font_style ?? font.fontStyle),
      file_url: font.fileUrl,
      file_key: font.fileKey,
      file_name: font.fileName,
      source_community_font_id: font.id,
      author_display_name: trimmed(font.authorDisplayName) || 'Community',
    };
    return asFont(await insertOwnRow(client, tables, copy, 'Failed to save font.'));
  }

  async function listCommunityFonts(): Promise<CommunityFont[]> {
    const userId = await currentUserId(client);
    if (!userId) return [];
    return listCommunityItems(client, tables, userId, toCommunityFont);
  }

  async function publishFont(input: PublishFontInput): Promise<{ font: CommunityFont } | Failure> {
    const userId = await currentUserId(client);
    if (!userId) return { error: NOT_AUTHENTICATED };
    const name = input.name.trim();
    if (!name) return { error: 'Font name is required.' };
    const own = await ownRow<UserFontRow>(client, tables, userId, input.userFontId);
    if (!own) return { error: 'Font not found.' };
    const style = readFontStyle(own.font_style);
    const published = await publishRow<CommunityFontRow>(client, tables, userId, own.id, {
      name,
      description: input.description.trim(),
      font_style: style,
      file_url: own.file_url,
      file_key: own.file_key,
      file_name: own.file_name,
      author_display_name: trimmed(input.authorDisplayName) || 'Artist',
      author_avatar_url: input.authorAvatarUrl ?? null,
      updated_at: nowText(),
    });
    if ('error' in published) return published;
    await client
      .from(tables.user)
      .update({ font_style: style, updated_at: nowText() })
      .eq('id', own.id)
      .eq('user_id', userId);
    const result = toCommunityFont(published.row);
    return { font: published.created ? { ...result, heartsCount: 0, downloadsCount: 0 } : result };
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
