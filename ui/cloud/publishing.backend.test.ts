// Public links and published stills with the real client library against the real backend.
import type { SupabaseClient } from '@supabase/supabase-js';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { backendForFile, serviceClient, signedInClient } from '../../backend/tests/client/backend';
import type { PublishLocalStillArgs } from '../bridge/types';
import {
  createPublicLinks,
  newLinkToken,
  readViewCount,
  type PublicLink,
  type PublicLinks,
} from './publicLinks';
import { createPublishing, type LocalStill, type PublishingDeps } from './publishing';
import { createWebApi } from './webApi';

const backend = backendForFile();

const JPEG = 'data:image/jpeg;base64,/9j/4AAQ';
// A 1 × 1 PNG.
const PNG =
  'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR4nGP4z8DwHwAFAAH/iZk9HQAAAABJRU5ErkJggg==';

let keys = 0;
const still = (changes: Partial<LocalStill> = {}): LocalStill => ({
  localKey: `local-${(keys += 1)}-${Date.now()}`,
  title: 'Harbour',
  width: 4,
  height: 3,
  snapshot: JPEG,
  thumbnail: 'data:image/jpeg;base64,AA==',
  ...changes,
});

interface Signed {
  supabase: SupabaseClient;
  userId: string;
  accessToken: string;
}

function publishingFor(user: Signed, changes: Partial<PublishingDeps> = {}) {
  const api = createWebApi({
    bases: [backend.url],
    token: async () => user.accessToken,
    fetch: (input, init) => fetch(input, init),
  });
  return createPublishing({
    postJson: (path, body) => api.postJson(path, body),
    desktop: () => false,
    userId: async () => user.userId,
    publishNative: () => Promise.reject(new Error('no host')),
    now: () => new Date('2030-01-02T03:04:05.000Z'),
    ...changes,
  });
}

function linksFor(user: Signed): PublicLinks {
  return createPublicLinks({
    client: user.supabase,
    webBaseUrl: `${backend.url}/`,
    now: () => new Date(),
    newToken: () => newLinkToken(),
  });
}

async function stillRows(localKey: string) {
  const { data } = await serviceClient(backend)
    .from('sketches')
    .select('id, title, canvas_data')
    .eq('canvas_ut_key', `local-still:${localKey}`);
  return data ?? [];
}

const status = async (link: PublicLink) => (await fetch(String(link.url))).status;

let owner: Signed;
const newOwner = async () => {
  owner = await signedInClient(backend);
};

describe('publishing a still of a local sketch', () => {
  beforeEach(newOwner);

  it('updates one still row on republishing, keeps the link, and rotates only on reset', async () => {
    const publishing = publishingFor(owner);
    const sketch = still({ title: '   ' });
    const first = await publishing.publishLocalStill(sketch);
    expect(first).toMatchObject({ enabled: true, viewCount: 0 });
    expect(first.url).toBe(`${backend.url}/view/${first.token}`);
    expect(await status(first)).toBe(200);

    const again = await publishing.publishLocalStill({ ...sketch, snapshot: PNG });
    expect(again).toEqual({ ...first, viewCount: 1 });
    const rows = await stillRows(sketch.localKey);
    expect(rows).toEqual([expect.objectContaining({ title: 'Untitled sketch', canvas_data: PNG })]);

    const reset = await publishing.publishLocalStill(sketch, { rotateToken: true });
    expect(reset.token).not.toBe(first.token);
    expect(reset.viewCount).toBe(1);
    expect(await status(first)).toBe(404);
    expect(await status(reset)).toBe(200);
    expect(await stillRows(sketch.localKey)).toHaveLength(1);
  });

  it('shows a refusal as it is and makes no native call outside the host', async () => {
    const publishNative = vi.fn(() => Promise.resolve({}));
    const publishing = publishingFor(owner, { publishNative });
    await expect(
      publishing.publishLocalStill(still({ snapshot: 'https://example.com/a.jpg' })),
    ).rejects.toThrow('Invalid still');
    expect(publishNative).not.toHaveBeenCalled();
  });

  it('inside the host, goes on with the native command after a refusal, with the user and time', async () => {
    const calls: PublishLocalStillArgs[] = [];
    const publishing = publishingFor(owner, {
      desktop: () => true,
      publishNative: async (args) => {
        calls.push(args);
        return { enabled: true, token: 'f'.repeat(32), url: 'http://web/view/x', viewCount: -3 };
      },
    });
    const sketch = still({ snapshot: 'not a picture' });
    const link = await publishing.publishLocalStill(sketch, { rotateToken: true });
    expect(link).toEqual({
      enabled: true,
      token: 'f'.repeat(32),
      url: 'http://web/view/x',
      viewCount: 0,
    });
    expect(calls).toEqual([
      {
        ...sketch,
        rotateToken: true,
        userId: owner.userId,
        updatedAt: '2030-01-02T03:04:05.000Z',
      },
    ]);
  });

  it.each([
    ['an unreachable web API', () => Promise.reject(new Error('offline')), false, 'offline'],
    ['an unreachable web API', () => Promise.reject(new Error('offline')), true, 'Invalid still'],
    ['an answer without url or error', () => Promise.resolve({}), false, 'command not found'],
    ['an answer without url or error', () => Promise.resolve({}), true, 'Invalid still'],
  ])('after %s (in the host: %s) fails with %s', async (_what, postJson, desktop, failure) => {
    const publishNative = vi.fn(() =>
      Promise.reject(desktop ? 'Invalid still' : new Error('command not found')),
    );
    const publishing = createPublishing({
      postJson: postJson as PublishingDeps['postJson'],
      desktop: () => desktop,
      userId: async () => 'user-1',
      publishNative,
      now: () => new Date(),
    });
    await expect(publishing.publishLocalStill(still())).rejects.toThrow(failure);
    expect(publishNative).toHaveBeenCalledTimes(failure === 'offline' ? 0 : 1);
  });
});

describe('a cloud sketch link', () => {
  beforeEach(newOwner);

  async function ownSketch(user: Signed): Promise<string> {
    const { data, error } = await user.supabase
      .from('sketches')
      .insert({ user_id: user.userId, title: 'Cloud', width: 4, height: 3, size_bytes: 1 })
      .select('id')
      .single<{ id: string }>();
    if (error || !data) throw new Error(error?.message ?? 'no row');
    return data.id;
  }

  it('starts empty, enables with a kept token, and resets to a new one keeping the count', async () => {
    const links = linksFor(owner);
    const sketchId = await ownSketch(owner);
    expect(await links.cloudLink(sketchId)).toEqual({
      enabled: false,
      token: null,
      url: null,
      viewCount: 0,
    });
    const enabled = await links.enableCloudLink(sketchId);
    expect(enabled.url).toBe(`${backend.url}/view/${enabled.token}`);
    expect(await status(enabled)).toBe(200);

    await owner.supabase
      .from('sketch_public_links')
      .update({ enabled: false })
      .eq('sketch_id', sketchId);
    expect(await links.cloudLink(sketchId)).toMatchObject({ enabled: false, url: null });
    expect(await links.enableCloudLink(sketchId)).toEqual({ ...enabled, viewCount: 1 });

    const reset = await links.resetCloudLink(sketchId);
    expect(reset.token).not.toBe(enabled.token);
    expect(reset.viewCount).toBe(1);
    expect(await status(enabled)).toBe(404);
    expect(await links.cloudLink(sketchId)).toEqual(reset);
  });

  it('reset without a link makes one', async () => {
    const sketchId = await ownSketch(owner);
    const reset = await linksFor(owner).resetCloudLink(sketchId);
    expect(reset).toMatchObject({ enabled: true, viewCount: 0 });
    expect(await status(reset)).toBe(200);
  });

  it('refuses every operation on another user’s sketch', async () => {
    const sketchId = await ownSketch(owner);
    await linksFor(owner).enableCloudLink(sketchId);
    const stranger = linksFor(await signedInClient(backend));
    for (const operation of [
      stranger.cloudLink,
      stranger.enableCloudLink,
      stranger.resetCloudLink,
    ]) {
      await expect(operation(sketchId)).rejects.toThrow('Sketch not found');
    }
    expect(await linksFor(owner).cloudLink(sketchId)).toMatchObject({ enabled: true });
  });

  it('reads stored counts that are not whole numbers ≥ 0 as 0', async () => {
    const sketchId = await ownSketch(owner);
    await linksFor(owner).enableCloudLink(sketchId);
    await serviceClient(backend)
      .from('sketch_public_links')
      .update({ view_count: -4 })
      .eq('sketch_id', sketchId);
    expect((await linksFor(owner).cloudLink(sketchId)).viewCount).toBe(0);
  });
});

describe('link values', () => {
  it.each([
    [3, 3],
    [1, 1],
    [0, 0],
    [-2, 0],
    [2.5, 0],
    ['7', 0],
    [null, 0],
    [undefined, 0],
    [Number.NaN, 0],
  ])('a stored count of %s reads %s', (stored, count) => {
    expect(readViewCount(stored)).toBe(count);
  });

  it('makes tokens of 32 lowercase hexadecimal digits, two per byte', () => {
    expect(newLinkToken((bytes) => bytes.set([0, 1, 0xab, 0xff]))).toBe(
      `0001abff${'0'.repeat(24)}`,
    );
    expect(newLinkToken()).toMatch(/^[0-9a-f]{32}$/);
  });
});
