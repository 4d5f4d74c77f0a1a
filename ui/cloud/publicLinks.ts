/**
 * View-only public links: the record the share dialog shows, link tokens, and a cloud sketch's
 * link read, switched on or replaced by its owner.
 */
import type { SupabaseClient } from '@supabase/supabase-js';
import { backend, NOT_SIGNED_IN } from './backendClient';
import { buildSettings } from './buildSettings';

/** A sketch's public link as the share dialog shows it. */
export interface PublicLink {
  enabled: boolean;
  token: string | null;
  /** The public address while the link is on, else null. */
  url: string | null;
  viewCount: number;
}

export const EMPTY_PUBLIC_LINK: PublicLink = {
  enabled: false,
  token: null,
  url: null,
  viewCount: 0,
};

export const SKETCH_NOT_FOUND = 'Sketch not found';
export const FAILED_TO_CREATE_LINK = 'Failed to create link';

/** 16 random bytes as 32 lowercase hexadecimal digits. */
export function newLinkToken(random: (bytes: Uint8Array) => void = fillRandom): string {
  const bytes = new Uint8Array(16);
  random(bytes);
  return Array.from(bytes, (byte) => byte.toString(16).padStart(2, '0')).join('');
}

function fillRandom(bytes: Uint8Array): void {
  crypto.getRandomValues(bytes);
}

/** A stored view count as a number of views: anything but a whole number ≥ 0 reads 0. */
export function readViewCount(value: unknown): number {
  return typeof value === 'number' && Number.isInteger(value) && value > 0 ? value : 0;
}

/** The address anyone opens to see the sketch behind `token`. */
export function publicUrl(webBaseUrl: string, token: string): string {
  return `${webBaseUrl.replace(/\/+$/, '')}/view/${token}`;
}

export interface PublicLinkDeps {
  client: SupabaseClient;
  webBaseUrl: string;
  now: () => Date;
  newToken: () => string;
}

interface LinkRow {
  id?: string;
  token?: unknown;
  enabled?: unknown;
  view_count?: unknown;
}

const fail = (error: { message: string } | null): void => {
  if (error) throw new Error(error.message);
};

/** A cloud sketch's link operations, bound to one backend client. */
export function createPublicLinks(deps: PublicLinkDeps) {
  const { client } = deps;

  const enabledLink = (token: string, views: unknown): PublicLink => ({
    enabled: true,
    token,
    url: publicUrl(deps.webBaseUrl, token),
    viewCount: readViewCount(views),
  });

  async function userId(): Promise<string> {
    const { data, error } = await client.auth.getUser();
    if (error || !data.user) throw new Error(NOT_SIGNED_IN);
    return data.user.id;
  }

  /** Answers the signed-in user's id once the sketch is known to be theirs. */
  async function checkOwnership(sketchId: string): Promise<string> {
    const owner = await userId();
    const { data, error } = await client
      .from('sketches')
      .select('id')
      .eq('id', sketchId)
      .eq('user_id', owner)
      .limit(1)
      .maybeSingle();
    fail(error);
    if (!data) throw new Error(SKETCH_NOT_FOUND);
    return owner;
  }

  async function linkRow(sketchId: string, columns: string): Promise<LinkRow | null> {
    const { data, error } = await client
      .from('sketch_public_links')
      .select(columns)
      .eq('sketch_id', sketchId)
      .limit(1)
      .maybeSingle<LinkRow>();
    fail(error);
    return data;
  }

  async function insertLink(sketchId: string, owner: string, token: string): Promise<PublicLink> {
    const { data, error } = await client
      .from('sketch_public_links')
      .insert({ sketch_id: sketchId, user_id: owner, token, enabled: true })
      .select('token, view_count')
      .single<LinkRow>();
    if (error || !data) throw new Error(error?.message || FAILED_TO_CREATE_LINK);
    return enabledLink(typeof data.token === 'string' ? data.token : token, data.view_count);
  }

  async function updateLink(id: string, changes: Record<string, unknown>): Promise<void> {
    const { error } = await client
      .from('sketch_public_links')
      .update({ ...changes, updated_at: deps.now().toISOString() })
      .eq('id', id);
    fail(error);
  }

  async function cloudLink(sketchId: string): Promise<PublicLink> {
    await checkOwnership(sketchId);
    const row = await linkRow(sketchId, 'token, enabled, view_count');
    if (!row) return { ...EMPTY_PUBLIC_LINK };
    const token = typeof row.token === 'string' ? row.token : null;
    const enabled = row.enabled === true && token !== null;
    return {
      enabled,
      token,
      url: enabled ? publicUrl(deps.webBaseUrl, token) : null,
      viewCount: readViewCount(row.view_count),
    };
  }

  async function enableCloudLink(sketchId: string): Promise<PublicLink> {
    const owner = await checkOwnership(sketchId);
    const row = await linkRow(sketchId, 'id, token, view_count');
    if (!row?.id) return insertLink(sketchId, owner, deps.newToken());
    // A row without a usable token gets one, so that an enabled link always has an address.
    const token = typeof row.token === 'string' && row.token !== '' ? row.token : deps.newToken();
    await updateLink(row.id, token === row.token ? { enabled: true } : { enabled: true, token });
    return enabledLink(token, row.view_count);
  }

  async function resetCloudLink(sketchId: string): Promise<PublicLink> {
    const owner = await checkOwnership(sketchId);
    const token = deps.newToken();
    const row = await linkRow(sketchId, 'id, view_count');
    if (!row?.id) return insertLink(sketchId, owner, token);
    await updateLink(row.id, { token, enabled: true });
    return enabledLink(token, row.view_count);
  }

  return { cloudLink, enableCloudLink, resetCloudLink };
}

export type PublicLinks = ReturnType<typeof createPublicLinks>;

let shared: PublicLinks | null = null;

/** The link operations of the signed-in page. */
export function publicLinks(): PublicLinks {
  shared ??= createPublicLinks({
    client: backend(),
    webBaseUrl: buildSettings.webBaseUrl,
    now: () => new Date(),
    newToken: () => newLinkToken(),
  });
  return shared;
}
