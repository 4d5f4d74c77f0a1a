// The pure rules of the brush and font hubs: list order, ranking, the official badge, and the
// checks of a font upload.
import { FONT_STYLES, type FontStyle } from '../../cloud/fonts';

/** How many items a list shows at first, and how many more each time its end comes near. */
export const PAGE_SIZE = 40;
/** How near (in pixels) the end marker of a list must come to the view to show more. */
export const MORE_MARGIN_PX = 400;
/** How near (in pixels) a font card must come to the view before its face is registered. */
export const FONT_PREVIEW_MARGIN_PX = 300;

export type CommunitySort = 'newest' | 'hearts' | 'downloads';

export const SORT_CHOICES: readonly { id: CommunitySort; label: string }[] = [
  { id: 'newest', label: 'Newest' },
  { id: 'hearts', label: 'Likes' },
  { id: 'downloads', label: 'Downloads' },
];

export interface Sortable {
  heartsCount: number;
  downloadsCount: number;
  createdAt: string;
}

const newestFirst = (a: Sortable, b: Sortable) =>
  Date.parse(b.createdAt) - Date.parse(a.createdAt) || 0;

const COMPARE: Record<CommunitySort, (a: Sortable, b: Sortable) => number> = {
  newest: newestFirst,
  hearts: (a, b) =>
    b.heartsCount - a.heartsCount || b.downloadsCount - a.downloadsCount || newestFirst(a, b),
  downloads: (a, b) =>
    b.downloadsCount - a.downloadsCount || b.heartsCount - a.heartsCount || newestFirst(a, b),
};

/** A sorted copy; items equal in every key keep their order. */
export function sortCommunity<T extends Sortable>(items: readonly T[], order: CommunitySort): T[] {
  return [...items].sort(COMPARE[order]);
}

export type RankBy = 'hearts' | 'downloads';

export interface Rankable {
  displayName: string;
  totalHearts: number;
  totalDownloads: number;
}

/** Artists by the chosen total, then the other one, then by name. */
export function rankBy<T extends Rankable>(entries: readonly T[], by: RankBy): T[] {
  const first = (entry: Rankable) => (by === 'hearts' ? entry.totalHearts : entry.totalDownloads);
  const second = (entry: Rankable) => (by === 'hearts' ? entry.totalDownloads : entry.totalHearts);
  return [...entries].sort(
    (a, b) =>
      first(b) - first(a) || second(b) - second(a) || a.displayName.localeCompare(b.displayName),
  );
}

/** The product's own account, however its name is spaced or cased. */
export function isOfficialAuthor(name: string | null | undefined): boolean {
  return (name ?? '').trim().replace(/\s+/g, ' ').toLowerCase() === 'quillmoth';
}

/** "1 brush", "2 brushes". */
export function countOf(count: number, singular: string, plural: string): string {
  return `${count} ${count === 1 ? singular : plural}`;
}

export type StyleFilter = 'all' | FontStyle;

export const STYLE_FILTERS: readonly { id: StyleFilter; label: string; shortLabel: string }[] = [
  { id: 'all', label: 'All', shortLabel: 'All' },
  ...FONT_STYLES,
];

export function matchesStyle(style: FontStyle, filter: StyleFilter): boolean {
  return filter === 'all' || style === filter;
}

/** "decorative" for the empty-list lines; the long label in lower case. */
export function styleWord(filter: StyleFilter): string {
  return (STYLE_FILTERS.find((choice) => choice.id === filter)?.label ?? '').toLowerCase();
}

export const FONT_MAX_BYTES = 8 * 1024 * 1024;
const FONT_EXTENSIONS = ['.ttf', '.otf', '.woff', '.woff2'];

export const FONT_TYPE_ERROR = 'Font must be a .ttf, .otf, .woff, or .woff2 file.';
export const FONT_SIZE_ERROR = 'Font must be 8 MB or smaller.';

/** Why a chosen font file is refused, or null when it is taken. */
export function fontFileProblem(file: { name: string; size: number }): string | null {
  const name = file.name.toLowerCase();
  if (!FONT_EXTENSIONS.some((extension) => name.endsWith(extension))) return FONT_TYPE_ERROR;
  if (file.size > FONT_MAX_BYTES) return FONT_SIZE_ERROR;
  return null;
}

/** The name a font gets from its file: My_Great--Font.woff2 gives "My Great Font". */
export function fontNameFromFile(fileName: string): string {
  const dot = fileName.lastIndexOf('.');
  const base = dot >= 0 ? fileName.slice(0, dot) : fileName;
  const name = base.trim().replace(/[-_]+/g, ' ').trim();
  return name || 'Custom Font';
}

export interface UploadForm {
  file: { name: string; size: number } | null;
  name: string;
  style: FontStyle | null;
}

/** The first reason the upload cannot go ahead, in the order the form checks them. */
export function uploadProblem(form: UploadForm): string | null {
  if (!form.file) return 'Choose a font file to upload.';
  const fileProblem = fontFileProblem(form.file);
  if (fileProblem) return fileProblem;
  if (!form.name.trim()) return 'Font name is required.';
  if (!form.style) return 'Choose whether this font is serif, sans serif, or decorative.';
  return null;
}
