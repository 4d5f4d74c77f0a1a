// A community list of either kind: sorted, shown a page at a time, with like, add and take down.
import { useMemo, useState, type ReactNode } from 'react';
import type { HeartResult, DownloadResult } from '../../cloud/community';
import type { CommunityRecord } from '../../cloud/communityItems';
import { Icon } from '../common/Icon';
import { formatCount } from '../common/people';
import {
  ActionButton,
  AuthorLine,
  CardGrid,
  EmptyState,
  ErrorLine,
  ItemCard,
  Pill,
  SectionHeading,
} from './ItemParts';
import { sortCommunity, type CommunitySort } from './hubRules';
import { SortMenu } from './ListControls';
import { useShowMore } from './nearView';
import type { HubChange } from './useHubData';
import { useRunning } from './useRunning';

export interface SharedItem extends CommunityRecord {
  name: string;
  description: string;
}

export interface CommunityTexts {
  title: string;
  text: string;
  sortLabel: string;
  loading: string;
  emptyTitle: string;
  emptyText: string;
  descriptionFallback: string;
}

export interface CommunityOperations<T> {
  add: (item: T) => Promise<{ alreadySaved?: true } | { error: string }>;
  recordDownload: (id: string) => Promise<DownloadResult>;
  toggleHeart: (id: string) => Promise<HeartResult>;
  takeDown: (id: string) => Promise<{ error?: string }>;
  afterChange: (change: HubChange) => void;
}

/** What a style filter leaves of the list, and what to say when it leaves nothing. */
export interface CommunityFilter<T> {
  control: ReactNode;
  keep: (item: T) => boolean;
  emptyTitle: string;
  emptyText: string;
}

export interface CommunityPanelProps<T extends SharedItem> {
  texts: CommunityTexts;
  items: readonly T[];
  loading: boolean;
  setItems: (update: (items: T[]) => T[]) => void;
  userId: string;
  /** Ids of community items the user already has a copy of. */
  addedIds: ReadonlySet<string>;
  operations: CommunityOperations<T>;
  preview: (item: T) => ReactNode;
  details?: (item: T) => ReactNode;
  filter?: CommunityFilter<T>;
}

function LikeButton(props: { name: string; hearted: boolean; count: number; onClick: () => void }) {
  return (
    <span className="inline-flex items-center gap-1 text-xs text-neutral-600">
      <button
        type="button"
        aria-label={`${props.hearted ? 'Unlike' : 'Like'} ${props.name}`}
        aria-pressed={props.hearted}
        title={props.hearted ? 'Unlike' : 'Like'}
        onClick={props.onClick}
        className={`inline-flex h-7 w-7 items-center justify-center rounded-full hover:bg-neutral-100 ${
          props.hearted ? 'text-red-500' : 'text-neutral-500'
        }`}
      >
        <Icon name={props.hearted ? 'fi-sr-heart' : 'fi-rr-heart'} />
      </button>
      <span aria-label={`${props.count} hearts`} data-testid="hearts-count">
        {formatCount(props.count)}
      </span>
    </span>
  );
}

export function CommunityPanel<T extends SharedItem>(props: CommunityPanelProps<T>) {
  const { texts, operations, setItems } = props;
  const [sort, setSort] = useState<CommunitySort>('newest');
  const [error, setError] = useState('');
  // Added here before the user's reread list says so.
  const [addedHere, setAddedHere] = useState<ReadonlySet<string>>(new Set());
  const running = useRunning();
  const listed = useMemo(() => {
    const kept = props.filter ? props.items.filter(props.filter.keep) : props.items;
    return sortCommunity(kept, sort);
  }, [props.items, props.filter, sort]);
  const { shown, marker, more } = useShowMore(listed.length);

  const patch = (id: string, change: Partial<T>) =>
    setItems((items) => items.map((item) => (item.id === id ? { ...item, ...change } : item)));

  const like = (item: T) =>
    running.run(`${item.id}:like`, 'like', async () => {
      const answer = await operations.toggleHeart(item.id);
      if (answer.error) return;
      patch(item.id, { hearted: answer.hearted, heartsCount: answer.heartsCount } as Partial<T>);
    });

  const add = (item: T) =>
    running.run(item.id, 'add', async () => {
      const answer = await operations.add(item);
      if ('error' in answer) return;
      setAddedHere((ids) => new Set(ids).add(item.id));
      if (!answer.alreadySaved) {
        const download = await operations.recordDownload(item.id);
        if (!('error' in download)) {
          patch(item.id, { downloadsCount: download.downloadsCount } as Partial<T>);
        }
      }
      operations.afterChange('added');
    });

  const takeDown = (item: T) =>
    running.run(item.id, 'takeDown', async () => {
      setError('');
      const answer = await operations.takeDown(item.id);
      if (answer.error) {
        setError(answer.error);
        return;
      }
      setItems((items) => items.filter((other) => other.id !== item.id));
      operations.afterChange('shared');
    });

  const card = (item: T) => {
    const own = item.userId === props.userId;
    const added = props.addedIds.has(item.id) || addedHere.has(item.id);
    const action = running.of(item.id);
    const author = item.authorDisplayName?.trim() || 'Artist';
    return (
      <ItemCard
        key={item.id}
        name={item.name}
        preview={props.preview(item)}
        actions={
          <>
            <LikeButton
              name={item.name}
              hearted={item.hearted}
              count={item.heartsCount}
              onClick={() => void like(item)}
            />
            <span
              aria-label={`${item.downloadsCount} downloads`}
              className="inline-flex items-center gap-1 text-xs text-neutral-600"
            >
              <Icon name="fi-rr-download" />
              {formatCount(item.downloadsCount)}
            </span>
            <span className="ml-auto flex items-center gap-1.5">
              {own ? (
                <>
                  <Pill tone="green">Yours</Pill>
                  <ActionButton
                    icon="fi-rr-cloud-disabled"
                    label="Take down"
                    runningLabel="Taking down…"
                    running={action === 'takeDown'}
                    danger
                    onClick={() => void takeDown(item)}
                  />
                </>
              ) : added ? (
                <ActionButton icon="fi-rr-check" label="Added" disabled onClick={() => undefined} />
              ) : (
                <ActionButton
                  icon="fi-rr-plus"
                  label="Add"
                  runningLabel="Adding…"
                  running={action === 'add'}
                  onClick={() => void add(item)}
                />
              )}
            </span>
          </>
        }
      >
        <p className="truncate text-sm font-semibold text-neutral-900">{item.name}</p>
        {props.details?.(item)}
        <p className="line-clamp-2 text-xs text-neutral-500">
          {item.description || texts.descriptionFallback}
        </p>
        <AuthorLine name={author} avatarUrl={item.authorAvatarUrl} />
      </ItemCard>
    );
  };

  const body = () => {
    if (props.items.length === 0) {
      return props.loading ? (
        <p className="mt-6 text-sm text-neutral-500">{texts.loading}</p>
      ) : (
        <EmptyState title={texts.emptyTitle} text={texts.emptyText} />
      );
    }
    if (listed.length === 0 && props.filter) {
      return <EmptyState title={props.filter.emptyTitle} text={props.filter.emptyText} />;
    }
    return (
      <>
        <CardGrid label={texts.title}>{listed.slice(0, shown).map(card)}</CardGrid>
        {more && <div ref={marker} data-testid="show-more-marker" className="h-px" />}
      </>
    );
  };

  return (
    <section>
      <SectionHeading
        title={texts.title}
        text={texts.text}
        aside={
          props.items.length > 0 && (
            <>
              {props.filter?.control}
              <SortMenu label={texts.sortLabel} value={sort} onChange={setSort} />
            </>
          )
        }
      />
      <div className="mt-3">
        <ErrorLine message={error} />
      </div>
      {body()}
    </section>
  );
}
