import type { SupabaseClient, User } from '@supabase/supabase-js';
import { backend } from './backendClient';
import { displayNameFallback } from '../shared/people';

export interface UserProfile {
  displayName: string | null;
  avatarUrl: string | null;
  email: string;
}

interface UserRow {
  display_name: string | null;
  avatar_url: string | null;
}

/** The signed-in user's name, photo and address; empty values when nobody is signed in. */
export async function loadProfile(client: SupabaseClient = backend()): Promise<UserProfile> {
  const { data } = await client.auth.getUser();
  const user: User | null = data.user;
  if (!user) return { displayName: null, avatarUrl: null, email: '' };
  const { data: row, error } = await client
    .from('users')
    .select('display_name,avatar_url')
    .eq('id', user.id)
    .maybeSingle<UserRow>();
  if (error) throw new Error(error.message);
  const metadata = user.user_metadata as Record<string, unknown> | undefined;
  return {
    displayName: row?.display_name || displayNameFallback(metadata?.full_name, user.email),
    avatarUrl: row?.avatar_url ?? null,
    email: user.email ?? '',
  };
}
