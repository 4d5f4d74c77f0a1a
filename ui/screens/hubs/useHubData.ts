// What a hub loads when it opens: the user's name and photo, the user's items, the community
// list (from which the leaderboard is ranked once), and the user's community totals.
import type { Session } from '@supabase/supabase-js';
import {
  useCallback,
  useEffect,
  useMemo,
  useRef,
  useState,
  type Dispatch,
  type SetStateAction,
} from 'react';
import type { CommunityTotals } from '../../cloud/brushes';
import { rankArtists, type LeaderboardEntry, type LeaderboardItem } from '../../cloud/community';
import { loadProfile } from '../../cloud/profile';
import { displayNameFallback } from '../common/people';

export interface HubSource<Own, Shared> {
  listOwn: () => Promise<Own[]>;
  listCommunity: () => Promise<Shared[]>;
  loadTotals: () => Promise<CommunityTotals>;
  /** The window event after which the user's items are read again. */
  ownUpdatedEvent: string;
  /** Sends that event after a change the hub made. */
  announce: () => void;
  /** The community item an own item was added from, if any. */
  addedFrom: (own: Own) => string | null;
}

/**
 * What a change the user made touches: only their own items (`own`), also the community list
 * (`added`), or also what they share and its totals (`shared`).
 */
export type HubChange = 'own' | 'added' | 'shared';

export interface HubAuthor {
  displayName: string;
  avatarUrl: string | null;
}

export interface HubData<Own, Shared> {
  loading: boolean;
  author: HubAuthor;
  own: Own[];
  community: Shared[];
  setCommunity: Dispatch<SetStateAction<Shared[]>>;
  communityLoading: boolean;
  /** Ids of the community items the user has added. */
  addedIds: ReadonlySet<string>;
  /** Artists ranked from the community list as it was when the hub opened. */
  artists: LeaderboardEntry[];
  totals: CommunityTotals;
  /** Announces the change to other views and rereads what it touched. */
  afterChange: (change: HubChange) => void;
}

const NO_TOTALS: CommunityTotals = { totalHearts: 0, totalDownloads: 0 };

function fallbackAuthor(session: Session): HubAuthor {
  const metadata = session.user.user_metadata as Record<string, unknown> | undefined;
  return {
    displayName: displayNameFallback(metadata?.full_name, session.user.email),
    avatarUrl: null,
  };
}

/** A list read that gives an empty list on any failure. */
const orEmpty = <T>(load: () => Promise<T[]>): Promise<T[]> => load().catch((): T[] => []);

export function useHubData<Own, Shared extends LeaderboardItem>(
  source: HubSource<Own, Shared>,
  session: Session,
): HubData<Own, Shared> {
  const [loading, setLoading] = useState(true);
  const [author, setAuthor] = useState<HubAuthor>(() => fallbackAuthor(session));
  const [own, setOwn] = useState<Own[]>([]);
  const [community, setCommunity] = useState<Shared[]>([]);
  const [communityLoading, setCommunityLoading] = useState(true);
  const [rankedItems, setRankedItems] = useState<Shared[]>([]);
  const [totals, setTotals] = useState<CommunityTotals>(NO_TOTALS);
  const open = useRef(true);

  const reloadTotals = useCallback(async () => {
    const next = await source.loadTotals().catch(() => NO_TOTALS);
    if (open.current) setTotals(next);
  }, [source]);

  const reloadCommunity = useCallback(async () => {
    setCommunityLoading(true);
    const next = await orEmpty(source.listCommunity);
    if (!open.current) return;
    setCommunity(next);
    setCommunityLoading(false);
  }, [source]);

  const afterChange = useCallback(
    (change: HubChange) => {
      source.announce();
      if (change === 'own') return;
      void reloadCommunity();
      if (change === 'shared') void reloadTotals();
    },
    [source, reloadCommunity, reloadTotals],
  );

  useEffect(() => {
    open.current = true;
    const profile = loadProfile()
      .then((loaded) => {
        if (!open.current || !loaded.displayName) return;
        setAuthor({ displayName: loaded.displayName, avatarUrl: loaded.avatarUrl });
      })
      .catch(() => undefined);
    const shared = orEmpty(source.listCommunity).then((items) => {
      if (!open.current) return;
      setCommunity(items);
      setRankedItems(items);
      setCommunityLoading(false);
    });
    // Only the newest read of the user's items is kept.
    let latest = 0;
    const readOwn = () => {
      const request = ++latest;
      return orEmpty(source.listOwn).then((items) => {
        if (open.current && request === latest) setOwn(items);
      });
    };
    const mine = readOwn();
    void reloadTotals();
    void Promise.all([profile, shared, mine]).then(() => {
      if (open.current) setLoading(false);
    });
    const reloadOwn = () => void readOwn();
    window.addEventListener(source.ownUpdatedEvent, reloadOwn);
    return () => {
      open.current = false;
      window.removeEventListener(source.ownUpdatedEvent, reloadOwn);
    };
  }, [source, reloadTotals]);

  const addedIds = useMemo(
    () => new Set(own.flatMap((item) => source.addedFrom(item) ?? [])),
    [own, source],
  );
  const artists = useMemo(() => rankArtists(rankedItems), [rankedItems]);

  return {
    loading,
    author,
    own,
    community,
    setCommunity,
    communityLoading,
    addedIds,
    artists,
    totals,
    afterChange,
  };
}
