import type { SupabaseClient } from '@supabase/supabase-js';
import {
  currentUserId,
  FONT_TABLES,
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

/** What a font carries whether the user's own or from the community. */
interface FontDetails {
  name: string;
  description: string;
  fontStyle: FontStyle;
  fileUrl: string | null;
  fileKey: string | null;
  fileName: string | null;
}

export interface UserFont extends FontDetails {
  id: string;
  communityFontId: string | null;
  sourceCommunityFontId: string | null;
  authorDisplayName: string | null;
  communityHeartsCount?: number;
  communityDownloadsCount?: number;
}

export interface CommunityFont extends CommunityRecord, FontDetails {
  localFontId: string | null;
}

export interface UploadFontInput {
  name: string;
  description: string;
  fontStyle: string;
  fileUrl: string;
  fileKey: string;
  fileName: string;
}

export interface PublishFontInput extends PublishText {
  userFontId: string;
}

interface FontDetailColumns {
  name: string;
  description: string | null;
  font_style: string | null;
  file_url: string | null;
  file_key: string | null;
  file_name: string | null;
}

interface UserFontRow extends FontDetailColumns {
  id: string;
  community_font_id: string | null;
  source_community_font_id: string | null;
  author_display_name: string | null;
}

interface CommunityFontRow extends FontDetailColumns, CommunityRowBase {
  local_font_id: string | null;
}

type Failure = { error: string };

const fontDetails = (row: FontDetailColumns): FontDetails => ({
  name: row.name,
  description: row.description ?? '',
  fontStyle: readFontStyle(row.font_style),
  fileUrl: row.file_url,
  fileKey: row.file_key,
  fileName: row.file_name,
});

const toUserFont = (row: UserFontRow): UserFont => ({
  id: row.id,
  ...fontDetails(row),
  communityFontId: row.community_font_id,
  sourceCommunityFontId: row.source_community_font_id,
  authorDisplayName: row.author_display_name,
});

const toCommunityFont = (row: CommunityFontRow): CommunityFont => ({
  ...communityRecord(row),
  ...fontDetails(row),
  localFontId: row.local_font_id,
});

export function createFontStore(deps: { client: SupabaseClient; now: () => Date }) {
  const { client } = deps;
  const tables = FONT_TABLES;
  const nowText = () => deps.now().toISOString();

  const asFont = ownRowAnswer('font', toUserFont);

  async function listUserFonts(): Promise<UserFont[]> {
    const fonts = (await listOwnRows<UserFontRow>(client, tables)).map(toUserFont);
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
    return asFont(
      await addCommunityCopy<{ user_id: string; font_style: string | null }, UserFontRow>(
        client,
        tables,
        font,
        'user_id, font_style',
        (source) => ({
          font_style: readFontStyle(source?.font_style ?? font.fontStyle),
          file_url: font.fileUrl,
          file_key: font.fileKey,
          file_name: font.fileName,
        }),
      ),
    );
  }

  const listCommunityFonts = () => listCommunityItems(client, tables, toCommunityFont);

  async function publishFont(input: PublishFontInput): Promise<{ font: CommunityFont } | Failure> {
    const userId = await currentUserId(client);
    if (!userId) return { error: NOT_AUTHENTICATED };
    const name = input.name.trim();
    if (!name) return { error: 'Font name is required.' };
    const own = await ownRow<UserFontRow>(client, tables, userId, input.userFontId);
    if (!own) return { error: 'Font not found.' };
    const style = readFontStyle(own.font_style);
    const fields = {
      ...publishedFields(input, nowText()),
      font_style: style,
      file_url: own.file_url,
      file_key: own.file_key,
      file_name: own.file_name,
    };
    const published = await publishRow(client, tables, userId, own.id, fields, toCommunityFont);
    if ('error' in published) return published;
    await client
      .from(tables.user)
      .update({ font_style: style, updated_at: nowText() })
      .eq('id', own.id)
      .eq('user_id', userId);
    return { font: published.item };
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
    deleteUserFont: (id: string) => deleteOwnRow(client, tables, id),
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
