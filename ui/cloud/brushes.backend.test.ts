// Brush library and community operations with the real client library against the real backend.
import { describe, expect, it } from 'vitest';
import { client, signedInClient, backendForFile } from '../../backend/tests/client/backend';
import { buildLeaderboard, copyName, createBrushStore, type BrushStore } from './brushes';

const backend = backendForFile();

// The engine normalises definitions; here markers show that every stored value went through the
// normaliser and every user brush read back through the stored-record one.
const marked = (marker: string) => (settings: unknown) => ({
  ...(settings as object),
  [marker]: true,
});
const normalize = marked('normalised');
const normalizeStored = marked('readBack');

async function store(): Promise<{ brushes: BrushStore; userId: string }> {
  const { supabase, userId } = await signedInClient(backend);
  return {
    brushes: createBrushStore({
      client: supabase,
      normalize,
      normalizeStored,
      now: () => new Date(),
    }),
    userId,
  };
}

const input = (name: string) => ({
  id: null,
  name,
  description: '  soft  ',
  settings: { size: 3 },
  previewDataUrl: 'data:image/png;base64,AA',
  imageTextureDataUrl: 'data:image/png;base64,STAMP',
});

function brushOf<T>(answer: { brush: T } | { error: string }): T {
  if ('error' in answer) throw new Error(answer.error);
  return answer.brush;
}

describe('own brushes', () => {
  it('saves, refuses blank names, duplicates with one " (copy)" and lists newest first', async () => {
    const { brushes } = await store();
    expect(await brushes.saveUserBrush(input('   '))).toEqual({ error: 'Brush name is required.' });
    const ink = brushOf(await brushes.saveUserBrush(input(' Ink ')));
    expect(ink).toMatchObject({
      name: 'Ink',
      description: 'soft',
      settings: { size: 3, normalised: true, readBack: true },
    });
    const copy = brushOf(await brushes.duplicateUserBrush(ink.id));
    const again = brushOf(await brushes.duplicateUserBrush(copy.id));
    expect([copy.name, again.name]).toEqual(['Ink (copy)', 'Ink (copy)']);
    expect(again.imageTextureDataUrl).toBe('data:image/png;base64,STAMP');
    expect(await brushes.duplicateUserBrush('missing')).toEqual({ error: 'Brush not found.' });
    const listed = await brushes.listUserBrushes(false);
    expect(listed).toHaveLength(3);
    expect(listed.every((brush) => brush.imageTextureDataUrl === null)).toBe(true);
    expect((await brushes.listUserBrushes())[0]?.imageTextureDataUrl).toBe(
      'data:image/png;base64,STAMP',
    );
    expect(await brushes.deleteUserBrush(ink.id)).toEqual({});
    expect(await brushes.getUserBrush(ink.id)).toBeNull();
  });

  it.each([
    ['Ink (copy)', 'Ink (copy)'],
    ['  ', 'Brush (copy)'],
    ['Ink', 'Ink (copy)'],
  ])('names the copy of %j %j', (name, expected) => {
    expect(copyName(name)).toBe(expected);
  });

  it('answers "Not authenticated" to writes and empty lists without a session', async () => {
    const stored = new Map([['quillmoth:created-brushes', '[]']]);
    const signedOut = createBrushStore({
      client: client(backend),
      normalize,
      normalizeStored,
      now: () => new Date(),
      storage: {
        getItem: (key) => stored.get(key) ?? null,
        setItem: (key, value) => void stored.set(key, value),
        removeItem: (key) => void stored.delete(key),
      },
    });
    expect(await signedOut.saveUserBrush(input('x'))).toEqual({ error: 'Not authenticated' });
    expect(await signedOut.deleteUserBrush('any')).toEqual({ error: 'Not authenticated' });
    expect(await signedOut.listUserBrushes()).toEqual([]);
    // Loading the brush library drops the obsolete key, signed in or not.
    expect(stored.has('quillmoth:created-brushes')).toBe(false);
    expect(await signedOut.listCommunityBrushes()).toEqual([]);
  });
});

describe('community', () => {
  it('publishes, counts hearts and downloads exactly, and keeps one row when republished', async () => {
    const publisher = await store();
    const fan = await store();
    const own = brushOf(await publisher.brushes.saveUserBrush(input('Chalk')));
    const published = brushOf(
      await publisher.brushes.publishBrush({
        userBrushId: own.id,
        name: 'Chalk',
        description: '',
        settings: {},
        previewDataUrl: null,
        authorDisplayName: '  ',
        authorAvatarUrl: null,
      }),
    );
    expect(published).toMatchObject({ authorDisplayName: 'Artist', heartsCount: 0 });
    await publisher.brushes.linkUserBrushToCommunity(own.id, published.id);

    expect(await fan.brushes.toggleBrushHeart(published.id)).toEqual({
      hearted: true,
      heartsCount: 1,
    });
    expect(await publisher.brushes.toggleBrushHeart(published.id)).toEqual({
      hearted: true,
      heartsCount: 2,
    });
    expect(await fan.brushes.toggleBrushHeart(published.id)).toEqual({
      hearted: false,
      heartsCount: 1,
    });

    expect(await publisher.brushes.addCommunityBrush(published)).toEqual({
      error: "You can't add your own brush from the community tab.",
    });
    const added = await fan.brushes.addCommunityBrush(published);
    expect(added).toMatchObject({ brush: { name: 'Chalk', authorDisplayName: 'Artist' } });
    expect('alreadySaved' in added).toBe(false);
    expect(await fan.brushes.recordBrushDownload(published.id)).toEqual({ downloadsCount: 1 });
    const second = await fan.brushes.addCommunityBrush(published);
    expect(second).toMatchObject({ alreadySaved: true, brush: { id: brushOf(added).id } });
    expect(await fan.brushes.recordBrushDownload(published.id)).toEqual({
      alreadyRecorded: true,
      downloadsCount: 1,
    });

    // A copy added from the community is never changed in place.
    expect(await fan.brushes.saveUserBrush({ ...input('Renamed'), id: brushOf(added).id })).toEqual(
      { error: 'Failed to update brush.' },
    );

    const republished = brushOf(
      await publisher.brushes.publishBrush({
        userBrushId: own.id,
        name: 'Chalk 2',
        description: '',
        settings: {},
        previewDataUrl: null,
        authorDisplayName: 'Pat',
        authorAvatarUrl: null,
      }),
    );
    expect(republished).toMatchObject({ id: published.id, heartsCount: 1, downloadsCount: 1 });

    const listed = await fan.brushes.listCommunityBrushes();
    expect(listed).toHaveLength(1);
    expect(listed[0]).toMatchObject({ name: 'Chalk 2', heartsCount: 1, hearted: false });
    // Community brushes are read with the plain normaliser; only own brushes drop tool fields.
    expect(listed[0]?.settings).toEqual({ normalised: true });
    expect((await publisher.brushes.listCommunityBrushes())[0]?.hearted).toBe(true);
    expect(await publisher.brushes.loadCommunityTotals()).toEqual({
      totalHearts: 1,
      totalDownloads: 1,
    });
    expect((await publisher.brushes.listUserBrushes())[0]).toMatchObject({
      communityBrushId: published.id,
      communityHeartsCount: 1,
      communityDownloadsCount: 1,
    });

    expect(await publisher.brushes.takeDownBrush(published.id)).toEqual({});
    expect(await fan.brushes.listCommunityBrushes()).toEqual([]);
    expect((await publisher.brushes.getUserBrush(own.id))?.communityBrushId).toBeNull();
  });

  it('ranks artists by hearts, downloads, then name', () => {
    const item = (userId: string, name: string, hearts: number, downloads: number) => ({
      userId,
      authorDisplayName: name,
      authorAvatarUrl: null,
      heartsCount: hearts,
      downloadsCount: downloads,
    });
    const ranked = buildLeaderboard([
      item('b', 'Bea', 1, 5),
      item('a', 'Al', 2, 0),
      item('b', 'Bea', 1, 0),
      item('c', '', 2, 5),
      item('d', 'Cy', 2, 5),
    ]);
    expect(ranked.map((entry) => [entry.displayName, entry.totalHearts, entry.brushCount])).toEqual(
      [
        ['Artist', 2, 1],
        ['Bea', 2, 2],
        ['Cy', 2, 1],
        ['Al', 2, 1],
      ],
    );
  });
});
