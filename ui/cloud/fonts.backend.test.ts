// Font library and community operations with the real client library against the real backend.
import { describe, expect, it } from 'vitest';
import { backendForFile, client, signedInClient } from '../../backend/tests/client/backend';
import { createFontStore, readFontStyle, type CommunityFont, type FontStore } from './fonts';

const backend = backendForFile();

async function store(): Promise<{
  fonts: FontStore;
  supabase: Awaited<ReturnType<typeof signedInClient>>['supabase'];
}> {
  const { supabase } = await signedInClient(backend);
  return { fonts: createFontStore({ client: supabase, now: () => new Date() }), supabase };
}

const upload = {
  name: ' Gothic ',
  description: ' bold ',
  fontStyle: 'serif',
  fileUrl: 'data:font/ttf;base64,AAEAAA==',
  fileKey: 'desktop-1',
  fileName: 'gothic.ttf',
};

describe('fonts', () => {
  it.each([
    [{ name: '  ' }, 'Font name is required.'],
    [{ fontStyle: 'script' }, 'Choose whether this font is serif, sans serif, or decorative.'],
    [{ fileUrl: ' ' }, 'Font file is required.'],
    [{ fileKey: '' }, 'Font file is required.'],
  ])('refuses an upload with %j', async (change, message) => {
    const { fonts } = await store();
    expect(await fonts.uploadUserFont({ ...upload, ...change })).toEqual({ error: message });
  });

  it('reads unknown stored styles as sans serif', async () => {
    expect(['script', null, 'serif'].map(readFontStyle)).toEqual(['sans', 'sans', 'serif']);
    const { fonts, supabase } = await store();
    const answer = await fonts.uploadUserFont(upload);
    if ('error' in answer) throw new Error(answer.error);
    await supabase.from('user_fonts').update({ font_style: 'script' }).eq('id', answer.font.id);
    expect((await fonts.listUserFonts())[0]).toMatchObject({ name: 'Gothic', fontStyle: 'sans' });
  });

  it("publishes once, counts hearts and downloads, and refuses adding one's own", async () => {
    const publisher = await store();
    const fan = await store();
    const own = await publisher.fonts.uploadUserFont(upload);
    if ('error' in own) throw new Error(own.error);
    const publish = () =>
      publisher.fonts.publishFont({
        userFontId: own.font.id,
        name: 'Gothic',
        description: '',
        authorDisplayName: null,
        authorAvatarUrl: null,
      });
    const first = await publish();
    if ('error' in first) throw new Error(first.error);
    expect(first.font).toMatchObject({ fontStyle: 'serif', fileName: 'gothic.ttf' });
    await publisher.fonts.linkUserFontToCommunity(own.font.id, first.font.id);
    expect(await fan.fonts.toggleFontHeart(first.font.id)).toEqual({
      hearted: true,
      heartsCount: 1,
    });
    expect(await publisher.fonts.addCommunityFont(first.font)).toEqual({
      error: "You can't add your own font from the community tab.",
    });
    const added = await fan.fonts.addCommunityFont(first.font);
    expect(added).toMatchObject({ font: { fontStyle: 'serif', authorDisplayName: 'Artist' } });
    expect(await fan.fonts.recordFontDownload(first.font.id)).toEqual({ downloadsCount: 1 });
    expect(await fan.fonts.addCommunityFont(first.font)).toMatchObject({ alreadySaved: true });
    const second = await publish();
    expect(second).toMatchObject({
      font: { id: first.font.id, heartsCount: 1, downloadsCount: 1 },
    });
    expect(await publisher.fonts.loadFontCommunityTotals()).toEqual({
      totalHearts: 1,
      totalDownloads: 1,
    });
    expect(await publisher.fonts.takeDownFont(first.font.id)).toEqual({});
    expect(await fan.fonts.listCommunityFonts()).toEqual([]);

    // Another user can neither link nor delete a font that is not theirs.
    expect(await fan.fonts.linkUserFontToCommunity(own.font.id, first.font.id)).toEqual({
      error: 'Font not found.',
    });
    expect(await fan.fonts.deleteUserFont(own.font.id)).toEqual({});
    expect(await publisher.fonts.listUserFonts()).toHaveLength(1);
    expect(await publisher.fonts.deleteUserFont(own.font.id)).toEqual({});
    expect(await publisher.fonts.listUserFonts()).toEqual([]);
  });

  it('answers "Not authenticated" to writes and empty lists without a session', async () => {
    const signedOut = createFontStore({ client: client(backend), now: () => new Date() });
    const communityFont: CommunityFont = {
      id: 'community-font',
      userId: 'someone',
      localFontId: null,
      name: 'Gothic',
      description: '',
      fontStyle: 'serif',
      fileUrl: upload.fileUrl,
      fileKey: upload.fileKey,
      fileName: upload.fileName,
      authorDisplayName: null,
      authorAvatarUrl: null,
      heartsCount: 0,
      downloadsCount: 0,
      hearted: false,
      createdAt: '',
      updatedAt: '',
    };
    const refused = { error: 'Not authenticated' };
    expect(await signedOut.uploadUserFont(upload)).toEqual(refused);
    expect(await signedOut.deleteUserFont('any')).toEqual(refused);
    expect(await signedOut.addCommunityFont(communityFont)).toEqual(refused);
    expect(await signedOut.listUserFonts()).toEqual([]);
    expect(await signedOut.listCommunityFonts()).toEqual([]);
  });
});
