import { describe, expect, it } from 'vitest';
import {
  FONT_MAX_BYTES,
  fontFileProblem,
  fontNameFromFile,
  isOfficialAuthor,
  rankBy,
  sortCommunity,
  uploadProblem,
  type CommunitySort,
  type UploadForm,
} from './hubRules';

const item = (id: string, hearts: number, downloads: number, day: number) => ({
  id,
  heartsCount: hearts,
  downloadsCount: downloads,
  createdAt: `2026-03-${String(day).padStart(2, '0')}T10:00:00.000Z`,
});

describe('community order', () => {
  const items = [
    item('old-liked', 5, 1, 1),
    item('tie-new', 5, 3, 9),
    item('tie-old', 5, 3, 2),
    item('downloaded', 1, 9, 3),
    item('newest', 0, 0, 20),
    item('likes-tie-more-downloads', 5, 4, 4),
  ];
  const cases: [CommunitySort, string[]][] = [
    [
      'newest',
      ['newest', 'tie-new', 'likes-tie-more-downloads', 'downloaded', 'tie-old', 'old-liked'],
    ],
    [
      'hearts',
      ['likes-tie-more-downloads', 'tie-new', 'tie-old', 'old-liked', 'downloaded', 'newest'],
    ],
    [
      'downloads',
      ['downloaded', 'likes-tie-more-downloads', 'tie-new', 'tie-old', 'old-liked', 'newest'],
    ],
  ];
  it.each(cases)('%s', (order, expected) => {
    expect(sortCommunity(items, order).map((entry) => entry.id)).toEqual(expected);
    expect(items[0]?.id).toBe('old-liked');
  });
});

describe('leaderboard order', () => {
  const entry = (displayName: string, totalHearts: number, totalDownloads: number) => ({
    displayName,
    totalHearts,
    totalDownloads,
  });
  const artists = [
    entry('Zed', 3, 1),
    entry('Bea', 3, 1),
    entry('Ann', 3, 0),
    entry('Cal', 1, 7),
    entry('Dov', 0, 7),
  ];
  it.each([
    ['hearts', ['Bea', 'Zed', 'Ann', 'Cal', 'Dov']],
    ['downloads', ['Cal', 'Dov', 'Bea', 'Zed', 'Ann']],
  ] as const)('by %s, then the other total, then the name', (by, expected) => {
    expect(rankBy(artists, by).map((artist) => artist.displayName)).toEqual(expected);
  });
});

describe('the official badge', () => {
  it.each([
    ['Quillmoth', true],
    [' quillmoth ', true],
    ['QUILLMOTH', true],
    ['Quill moth', false],
    ['Quillmoth Fan', false],
    ['', false],
    [null, false],
  ] as const)('%j → %s', (name, official) => {
    expect(isOfficialAuthor(name)).toBe(official);
  });
});

describe('font name from a file name', () => {
  it.each([
    ['My_Great--Font.woff2', 'My Great Font'],
    ['  Serif Deluxe .ttf', 'Serif Deluxe'],
    ['archive.tar.otf', 'archive.tar'],
    ['___.woff', 'Custom Font'],
    ['.ttf', 'Custom Font'],
    ['a-_-b.TTF', 'a b'],
  ])('%j → %j', (file, name) => {
    expect(fontNameFromFile(file)).toBe(name);
  });
});

describe('font upload checks, in order', () => {
  const file = (name: string, size = 100) => ({ name, size });
  const form = (patch: Partial<UploadForm>): UploadForm => ({
    file: file('Ink.woff2'),
    name: 'Ink',
    style: 'serif',
    ...patch,
  });
  it.each([
    [{ file: null, name: '', style: null }, 'Choose a font file to upload.'],
    [{ file: file('ink.svg'), name: '' }, 'Font must be a .ttf, .otf, .woff, or .woff2 file.'],
    [{ file: file('ink.ttf.exe') }, 'Font must be a .ttf, .otf, .woff, or .woff2 file.'],
    [{ file: file('big.OTF', FONT_MAX_BYTES + 1), name: '' }, 'Font must be 8 MB or smaller.'],
    [{ name: '   ', style: null }, 'Font name is required.'],
    [{ style: null }, 'Choose whether this font is serif, sans serif, or decorative.'],
    [{ file: file('edge.WOFF', FONT_MAX_BYTES) }, null],
    [{}, null],
  ] as const)('%j → %j', (patch, problem) => {
    expect(uploadProblem(form(patch))).toBe(problem);
  });

  it('checks a chosen file by its extension in any case, then its size', () => {
    expect(fontFileProblem(file('A.Woff2', FONT_MAX_BYTES))).toBeNull();
    expect(fontFileProblem(file('woff2', 1))).toBe(
      'Font must be a .ttf, .otf, .woff, or .woff2 file.',
    );
  });
});
