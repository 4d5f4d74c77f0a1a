// Artists ranked by the totals of their shared items, as the hub found them when it opened.
import { useMemo, useState } from 'react';
import type { LeaderboardEntry } from '../../cloud/community';
import { Avatar } from '../common/Avatar';
import { formatCount } from '../common/people';
import { AuthorName, EmptyState, SectionHeading } from './ItemParts';
import { ChoiceGroup } from './ListControls';
import { countOf, rankBy, type RankBy } from './hubRules';

export type RankedArtist = LeaderboardEntry;

export interface LeaderboardTexts {
  text: string;
  emptyText: string;
  singular: string;
  plural: string;
}

const TOGGLES: readonly { id: RankBy; label: string }[] = [
  { id: 'hearts', label: 'Likes' },
  { id: 'downloads', label: 'Downloads' },
];

function ArtistRow(props: {
  artist: RankedArtist;
  rank: number;
  you: boolean;
  by: RankBy;
  texts: LeaderboardTexts;
}) {
  const { artist, rank, by } = props;
  const weight = (which: RankBy) => (which === by ? 'font-semibold text-neutral-900' : '');
  return (
    <li
      aria-label={artist.displayName}
      data-you={props.you || undefined}
      className={`flex items-center gap-3 rounded-xl px-3 py-2.5 ${props.you ? 'bg-neutral-100' : ''}`}
    >
      <span
        aria-label={`Rank ${rank}`}
        className={`w-7 text-center tabular-nums ${
          rank <= 3 ? 'text-lg font-bold text-amber-600' : 'text-sm text-neutral-500'
        }`}
      >
        {rank}
      </span>
      <Avatar displayName={artist.displayName} avatarUrl={artist.avatarUrl} size={32} />
      <div className="min-w-0 flex-1">
        <div className="flex items-center gap-2 text-sm text-neutral-900">
          <AuthorName name={artist.displayName} />
          {props.you && (
            <span className="rounded-full bg-neutral-900 px-2 py-0.5 text-[10px] font-semibold text-white">
              You
            </span>
          )}
        </div>
        <p className="text-xs text-neutral-500">
          {countOf(artist.itemCount, props.texts.singular, props.texts.plural)}
        </p>
      </div>
      <div className="flex gap-3 text-xs text-neutral-500 tabular-nums">
        <span aria-label={`${artist.totalHearts} likes`} className={weight('hearts')}>
          {formatCount(artist.totalHearts)} likes
        </span>
        <span aria-label={`${artist.totalDownloads} downloads`} className={weight('downloads')}>
          {formatCount(artist.totalDownloads)} downloads
        </span>
      </div>
    </li>
  );
}

export function LeaderboardPanel(props: {
  artists: readonly RankedArtist[];
  userId: string;
  texts: LeaderboardTexts;
}) {
  const [by, setBy] = useState<RankBy>('hearts');
  const ranked = useMemo(() => rankBy(props.artists, by), [props.artists, by]);
  return (
    <section>
      <SectionHeading
        title="Leaderboard"
        text={props.texts.text}
        aside={<ChoiceGroup choices={TOGGLES} value={by} onChange={setBy} />}
      />
      {ranked.length === 0 ? (
        <EmptyState title="No rankings yet" text={props.texts.emptyText} />
      ) : (
        <ol aria-label="Leaderboard" className="mt-4 flex flex-col gap-1">
          {ranked.map((artist, index) => (
            <ArtistRow
              key={artist.userId}
              artist={artist}
              rank={index + 1}
              you={artist.userId === props.userId}
              by={by}
              texts={props.texts}
            />
          ))}
        </ol>
      )}
    </section>
  );
}
