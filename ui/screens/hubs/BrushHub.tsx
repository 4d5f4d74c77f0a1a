// Vovoz Ede: the user's brushes, the brush creator, the community's brushes and its artists.
import type { Session } from '@supabase/supabase-js';
import { useMemo, useState } from 'react';
import {
  loadCommunityTotals,
  pageBrushStore,
  type CommunityBrush,
  type UserBrush,
} from '../../cloud/brushes';
import { announceUserBrushesUpdated } from '../../cloud/windowEvents';
import { BrushCreator } from '../creator/BrushCreator';
import { WINDOW_EVENTS } from '../shell/preferences';
import { CommunityPanel, type CommunityOperations } from './CommunityPanel';
import { HubFrame, type HubTab } from './HubFrame';
import { PreviewImage } from './ItemParts';
import { LeaderboardPanel } from './LeaderboardPanel';
import { useHubData, type HubSource } from './useHubData';
import { YourBrushes } from './YourBrushes';

type BrushTab = 'yours' | 'create' | 'community' | 'leaderboard';

const TABS: readonly HubTab<BrushTab>[] = [
  { id: 'yours', label: 'Your brushes', shortLabel: 'Yours' },
  { id: 'create', label: 'Create', shortLabel: 'Create' },
  { id: 'community', label: 'Community', shortLabel: 'Community' },
  { id: 'leaderboard', label: 'Leaderboard', shortLabel: 'Ranks' },
];

const SOURCE: HubSource<UserBrush, CommunityBrush> = {
  listOwn: async () => (await pageBrushStore()).listUserBrushes(false),
  listCommunity: async () => (await pageBrushStore()).listCommunityBrushes(),
  loadTotals: () => loadCommunityTotals(),
  ownUpdatedEvent: WINDOW_EVENTS.userBrushesUpdated,
  addedFrom: (brush) => brush.sourceCommunityBrushId,
  announce: announceUserBrushesUpdated,
};

const COMMUNITY_TEXTS = {
  title: 'Community brushes',
  text: 'Browse and add brushes shared by other Quillmoth artists.',
  sortLabel: 'Sort brushes',
  loading: 'Loading community brushes…',
  emptyTitle: 'No community brushes yet',
  emptyText: 'Be the first to share a brush from the Created by you section.',
  descriptionFallback: 'Shared community brush',
};

const LEADERBOARD_TEXTS = {
  text: 'Artists ranked by total likes and downloads across all their shared brushes.',
  emptyText: 'Share a brush to the community to appear on the leaderboard.',
  singular: 'shared brush',
  plural: 'shared brushes',
};

export function BrushHub({ session, onBack }: { session: Session; onBack: () => void }) {
  const data = useHubData(SOURCE, session);
  const [tab, setTab] = useState<BrushTab>('yours');
  const [editBrush, setEditBrush] = useState<UserBrush | undefined>(undefined);
  // Each brush to edit gets a fresh creator.
  const [creatorKey, setCreatorKey] = useState(0);
  const { afterChange } = data;

  const openTab = (next: BrushTab) => {
    if (next !== 'create') setEditBrush(undefined);
    setTab(next);
  };
  const edit = (brush: UserBrush) => {
    setEditBrush(brush);
    setCreatorKey((key) => key + 1);
    setTab('create');
  };

  const operations = useMemo<CommunityOperations<CommunityBrush>>(
    () => ({
      add: async (brush) => (await pageBrushStore()).addCommunityBrush(brush),
      recordDownload: async (id) => (await pageBrushStore()).recordBrushDownload(id),
      toggleHeart: async (id) => (await pageBrushStore()).toggleBrushHeart(id),
      takeDown: async (id) => (await pageBrushStore()).takeDownBrush(id),
      afterChange,
    }),
    [afterChange],
  );

  return (
    <HubFrame
      title="Vovoz Ede"
      description="Create brushes, manage your library, and discover what other artists are sharing."
      loadingText="Loading Vovoz Ede…"
      loading={data.loading}
      tabs={TABS}
      tab={tab}
      onTab={openTab}
      onBack={onBack}
    >
      {tab === 'yours' && (
        <YourBrushes
          brushes={data.own}
          store={pageBrushStore}
          author={data.author}
          totals={data.totals}
          afterChange={afterChange}
          onEdit={edit}
        />
      )}
      {tab === 'create' && (
        <BrushCreator
          key={creatorKey}
          {...(editBrush ? { editBrush } : {})}
          onEditComplete={() => {
            setEditBrush(undefined);
            setTab('yours');
          }}
        />
      )}
      {tab === 'community' && (
        <CommunityPanel
          texts={COMMUNITY_TEXTS}
          items={data.community}
          loading={data.communityLoading}
          setItems={data.setCommunity}
          userId={session.user.id}
          addedIds={data.addedIds}
          operations={operations}
          preview={(brush) => <PreviewImage url={brush.previewDataUrl} />}
        />
      )}
      {tab === 'leaderboard' && (
        <LeaderboardPanel
          artists={data.artists}
          userId={session.user.id}
          texts={LEADERBOARD_TEXTS}
        />
      )}
    </HubFrame>
  );
}
