import { isDesktopHost } from './host';
import { invoke } from './invoke';
import type { LocalSketchFile, LocalSketchMeta, PublishLocalStillArgs } from './types';

/** Why saving a sketch on this computer fails in an ordinary browser. */
export const LOCAL_SKETCHES_DESKTOP_ONLY =
  'Sketches on this computer are only available in the desktop app.';

/** Local sketches, newest first; an empty list outside the host. */
export async function listLocalSketches(): Promise<LocalSketchMeta[]> {
  if (!isDesktopHost()) return [];
  return invoke<LocalSketchMeta[]>('list_local_sketches');
}

/** One local sketch with its content; null outside the host. */
export async function readLocalSketch(id: string): Promise<LocalSketchFile | null> {
  if (!isDesktopHost()) return null;
  return invoke<LocalSketchFile>('read_local_sketch', { id });
}

/** Creates or replaces a local sketch and answers its id; fails outside the host. */
export async function writeLocalSketch(sketch: LocalSketchFile): Promise<string> {
  if (!isDesktopHost()) throw new Error(LOCAL_SKETCHES_DESKTOP_ONLY);
  return invoke<string>('write_local_sketch', { sketch });
}

/** Changes the title and time of a local sketch; does nothing outside the host. */
export async function renameLocalSketch(
  id: string,
  title: string,
  updatedAt: string,
): Promise<void> {
  if (!isDesktopHost()) return;
  await invoke<null>('rename_local_sketch', { id, title, updatedAt });
}

/** Deletes local sketches and answers how many files were removed; 0 outside the host. */
export async function deleteLocalSketches(ids: readonly string[]): Promise<number> {
  if (!isDesktopHost()) return 0;
  return invoke<number>('delete_local_sketches', { ids: [...ids] });
}

/**
 * Writes an exported file to a path chosen in the save dialog. Rejects outside the host, where
 * the caller falls back to a browser download.
 */
export async function saveFile(path: string, data: Uint8Array): Promise<void> {
  await invoke<null>('save_file', { path, data: Array.from(data) });
}

/** The stored sign-in verifier, or null. Rejects outside the host (callers ignore that). */
export function loadOauthPkce(): Promise<string | null> {
  return invoke<string | null>('load_oauth_pkce');
}

export async function saveOauthPkce(verifier: string): Promise<void> {
  await invoke<null>('save_oauth_pkce', { verifier });
}

export async function clearOauthPkce(): Promise<void> {
  await invoke<null>('clear_oauth_pkce');
}

/** The native fallback of publishing a local still; rejects outside the host. */
export function publishLocalShareStill<T>(args: PublishLocalStillArgs): Promise<T> {
  return invoke<T>('publish_local_share_still', { ...args });
}
