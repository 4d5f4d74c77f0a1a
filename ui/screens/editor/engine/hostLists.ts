// The host's brushes and fonts a live-session guest receives. They come from another user, so
// only well-formed entries are kept.
import type { BrushSettings, UserBrush } from '../../../cloud/brushes';
import { readFontStyle, type UserFont } from '../../../cloud/fonts';

const isRecord = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null && !Array.isArray(value);

const text = (value: unknown): string | null => (typeof value === 'string' ? value : null);

/** The entries that are records with an id, each read by `read`, which may still refuse it. */
function readEntries<T>(
  entries: readonly unknown[] | undefined,
  read: (entry: Record<string, unknown>, id: string) => T | null,
): T[] {
  const kept: T[] = [];
  for (const entry of entries ?? []) {
    if (!isRecord(entry)) continue;
    const id = text(entry.id);
    const item = id ? read(entry, id) : null;
    if (item) kept.push(item);
  }
  return kept;
}

/** The host's brushes, their settings normalised as the engine reads brush records. */
export function readHostBrushes(
  entries: readonly unknown[] | undefined,
  normalize: (settings: unknown) => BrushSettings,
): UserBrush[] {
  return readEntries(entries, (entry, id) => {
    if (!isRecord(entry.settings)) return null;
    return {
      id,
      name: text(entry.name) ?? 'Brush',
      description: text(entry.description) ?? '',
      settings: normalize(entry.settings),
      previewDataUrl: text(entry.previewDataUrl),
      imageTextureDataUrl: text(entry.imageTextureDataUrl),
      communityBrushId: text(entry.communityBrushId),
      sourceCommunityBrushId: text(entry.sourceCommunityBrushId),
      authorDisplayName: text(entry.authorDisplayName),
    };
  });
}

export function readHostFonts(entries: readonly unknown[] | undefined): UserFont[] {
  return readEntries(entries, (entry, id) => {
    return {
      id,
      name: text(entry.name) ?? 'Font',
      description: text(entry.description) ?? '',
      fontStyle: readFontStyle(entry.fontStyle),
      fileUrl: text(entry.fileUrl),
      fileKey: text(entry.fileKey),
      fileName: text(entry.fileName),
      communityFontId: text(entry.communityFontId),
      sourceCommunityFontId: text(entry.sourceCommunityFontId),
      authorDisplayName: text(entry.authorDisplayName),
    };
  });
}

/** The host's entries followed by the user's, each id once (the first one wins). */
export function mergeById<T extends { id: string }>(
  first: readonly T[],
  second: readonly T[],
): T[] {
  const seen = new Set<string>();
  const merged: T[] = [];
  for (const entry of [...first, ...second]) {
    if (seen.has(entry.id)) continue;
    seen.add(entry.id);
    merged.push(entry);
  }
  return merged;
}

/** The brush to keep selected after the list changed: the same one, else the first, else none. */
export function reconcileSelectedBrush(
  brushes: readonly { id: string }[],
  selectedId: string | null,
): string | null {
  if (selectedId !== null && brushes.some((brush) => brush.id === selectedId)) return selectedId;
  return brushes[0]?.id ?? null;
}
