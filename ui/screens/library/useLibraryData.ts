import { useCallback, useEffect, useRef, useState } from 'react';
import { loadCommunityTotals, type CommunityTotals } from '../../cloud/brushes';
import { loadProfile, type UserProfile } from '../../cloud/profile';
import { sketchLibrary, type SketchSummary } from '../../cloud/sketchLibrary';
import { LIBRARY_CHANGED_EVENT } from '../inbox/inboxEvents';
import { libraryCache } from './libraryCache';

export const LOAD_FAILED = 'Could not load your library.';
const CACHE_KEY = 'library';

interface CachedLibrary {
  userId: string;
  sketches: SketchSummary[];
  profile: UserProfile;
  totals: CommunityTotals;
}

const messageOf = (failure: unknown, fallback: string): string =>
  failure instanceof Error && failure.message ? failure.message : fallback;

/** The list, profile and community totals of the signed-in user, kept in the library cache. */
export function useLibraryData(userId: string) {
  const cached = libraryCache.get<CachedLibrary>(CACHE_KEY);
  const fromCache = cached?.userId === userId ? cached : undefined;
  const [sketches, setSketches] = useState<SketchSummary[] | null>(fromCache?.sketches ?? null);
  const [profile, setProfile] = useState<UserProfile | null>(fromCache?.profile ?? null);
  const [totals, setTotals] = useState<CommunityTotals>(
    fromCache?.totals ?? { totalHearts: 0, totalDownloads: 0 },
  );
  const [error, setError] = useState('');
  const shown = useRef(sketches !== null);

  const reload = useCallback(async () => {
    const results = await Promise.allSettled([
      loadProfile().then(setProfile),
      sketchLibrary()
        .listSketches()
        .then((list) => {
          shown.current = true;
          setSketches(list);
        }),
      loadCommunityTotals().then(setTotals),
    ]);
    const failed = results.find((result) => result.status === 'rejected');
    if (failed) {
      setError(messageOf(failed.reason, LOAD_FAILED));
      if (!shown.current) setSketches([]);
    }
  }, []);

  useEffect(() => {
    void reload();
  }, [reload]);

  useEffect(() => {
    // A sketch accepted from the inbox lands in the library on the server.
    const changed = () => void reload();
    window.addEventListener(LIBRARY_CHANGED_EVENT, changed);
    return () => window.removeEventListener(LIBRARY_CHANGED_EVENT, changed);
  }, [reload]);

  useEffect(() => {
    if (sketches && profile) libraryCache.set(CACHE_KEY, { userId, sketches, profile, totals });
  }, [userId, sketches, profile, totals]);

  return { sketches, setSketches, profile, totals, error, setError, reload };
}
