// Zadi Ruz: the user's fonts, the upload form, the community's fonts and its artists.
import type { Session } from '@supabase/supabase-js';
import { useMemo, useState } from 'react';
import { backend } from '../../cloud/backendClient';
import {
  createFontStore,
  type CommunityFont,
  type FontStore,
  type UserFont,
} from '../../cloud/fonts';
import { announceUserFontsUpdated } from '../../cloud/windowEvents';
import { WINDOW_EVENTS } from '../shell/preferences';
import { CommunityPanel, type CommunityOperations } from './CommunityPanel';
import { FontPreview } from './FontPreview';
import { FontUpload } from './FontUpload';
import { HubFrame, type HubTab } from './HubFrame';
import { LeaderboardPanel } from './LeaderboardPanel';
import { StyleFilterGroup } from './ListControls';
import { matchesStyle, styleWord, type StyleFilter } from './hubRules';
import { useHubData, type HubSource } from './useHubData';
import { FontStyleLine, YourFonts } from './YourFonts';

type FontTab = 'yours' | 'upload' | 'community' | 'leaderboard';

const TABS: readonly HubTab<FontTab>[] = [
  { id: 'yours', label: 'Your fonts', shortLabel: 'Yours' },
  { id: 'upload', label: 'Upload', shortLabel: 'Upload' },
  { id: 'community', label: 'Community', shortLabel: 'Community' },
  { id: 'leaderboard', label: 'Leaderboard', shortLabel: 'Ranks' },
];

const COMMUNITY_TEXTS = {
  title: 'Community fonts',
  text: 'Browse and add fonts shared by other Quillmoth artists.',
  sortLabel: 'Sort fonts',
  loading: 'Loading community fonts…',
  emptyTitle: 'No community fonts yet',
  emptyText: 'Be the first to share a font from the Uploaded by you section.',
  descriptionFallback: 'Shared community font',
};

const LEADERBOARD_TEXTS = {
  text: 'Artists ranked by total likes and downloads across all their shared fonts.',
  emptyText: 'Share a font to the community to appear on the leaderboard.',
  singular: 'shared font',
  plural: 'shared fonts',
};

function fontSource(store: FontStore): HubSource<UserFont, CommunityFont> {
  return {
    listOwn: store.listUserFonts,
    listCommunity: store.listCommunityFonts,
    loadTotals: store.loadFontCommunityTotals,
    ownUpdatedEvent: WINDOW_EVENTS.userFontsUpdated,
    addedFrom: (item) => item.sourceCommunityFontId,
    announce: announceUserFontsUpdated,
  };
}

export function FontHub({ session, onBack }: { session: Session; onBack: () => void }) {
  const store = useMemo(() => createFontStore({ client: backend(), now: () => new Date() }), []);
  const source = useMemo(() => fontSource(store), [store]);
  const data = useHubData(source, session);
  const [tab, setTab] = useState<FontTab>('yours');
  const [filter, setFilter] = useState<StyleFilter>('all');
  const { afterChange } = data;

  const operations = useMemo<CommunityOperations<CommunityFont>>(
    () => ({
      add: store.addCommunityFont,
      recordDownload: store.recordFontDownload,
      toggleHeart: store.toggleFontHeart,
      takeDown: store.takeDownFont,
      afterChange,
    }),
    [store, afterChange],
  );
  const communityFilter = useMemo(
    () => ({
      control: <StyleFilterGroup value={filter} onChange={setFilter} />,
      keep: (font: CommunityFont) => matchesStyle(font.fontStyle, filter),
      emptyTitle: `No ${filter === 'all' ? 'fonts' : styleWord(filter)} fonts found`,
      emptyText: 'Try another style or switch back to All.',
    }),
    [filter],
  );

  return (
    <HubFrame
      title="Zadi Ruz"
      description="Upload fonts, manage your library, and discover what other artists are sharing."
      loadingText="Loading Zadi Ruz…"
      loading={data.loading}
      tabs={TABS}
      tab={tab}
      onTab={setTab}
      onBack={onBack}
    >
      {tab === 'yours' && (
        <YourFonts
          fonts={data.own}
          store={store}
          author={data.author}
          totals={data.totals}
          afterChange={afterChange}
        />
      )}
      {tab === 'upload' && (
        <FontUpload
          store={store}
          onUploaded={() => {
            afterChange('shared');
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
          preview={(font) => <FontPreview name={font.name} source={font.fileUrl} lazy />}
          details={(font) => <FontStyleLine font={font} />}
          filter={communityFilter}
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
