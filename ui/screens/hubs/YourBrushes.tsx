// The user's brushes: the ones made here (share, update, take down, duplicate, edit, delete) and
// the ones added from the community (duplicate, remove).
import { useState } from 'react';
import type { BrushStore, CommunityTotals, UserBrush } from '../../cloud/brushes';
import { HeartsAndDownloads } from '../common/Counts';
import {
  ActionButton,
  CardGrid,
  EmptyState,
  ErrorLine,
  ItemCard,
  Pill,
  PublishedCounts,
  PreviewImage,
  SectionHeading,
} from './ItemParts';
import { countOf } from './hubRules';
import type { HubAuthor, HubChange } from './useHubData';
import { useRunning } from './useRunning';

export interface YourBrushesProps {
  brushes: readonly UserBrush[];
  store: () => Promise<BrushStore>;
  author: HubAuthor;
  totals: CommunityTotals;
  afterChange: (change: HubChange) => void;
  onEdit: (brush: UserBrush) => void;
}

type ErrorKind = 'share' | 'takeDown' | 'duplicate';

export function YourBrushes(props: YourBrushesProps) {
  const running = useRunning();
  const [errors, setErrors] = useState<Record<ErrorKind, string>>({
    share: '',
    takeDown: '',
    duplicate: '',
  });
  const setError = (kind: ErrorKind, message: string) =>
    setErrors((current) => ({ ...current, [kind]: message }));
  const created = props.brushes.filter((brush) => !brush.sourceCommunityBrushId);
  const saved = props.brushes.filter((brush) => brush.sourceCommunityBrushId);

  const share = (brush: UserBrush) =>
    running.run(brush.id, 'share', async () => {
      setError('share', '');
      const store = await props.store();
      const answer = await store.publishBrush({
        userBrushId: brush.id,
        name: brush.name,
        description: brush.description,
        settings: brush.settings,
        previewDataUrl: brush.previewDataUrl,
        authorDisplayName: props.author.displayName,
        authorAvatarUrl: props.author.avatarUrl,
      });
      if ('error' in answer) return setError('share', answer.error);
      const linked = await store.linkUserBrushToCommunity(brush.id, answer.brush.id);
      if (linked.error) return setError('share', linked.error);
      props.afterChange('shared');
    });

  const takeDown = (brush: UserBrush, communityId: string) =>
    running.run(brush.id, 'takeDown', async () => {
      setError('takeDown', '');
      const answer = await (await props.store()).takeDownBrush(communityId);
      if (answer.error) return setError('takeDown', answer.error);
      props.afterChange('shared');
    });

  const duplicate = (brush: UserBrush) =>
    running.run(brush.id, 'duplicate', async () => {
      setError('duplicate', '');
      const answer = await (await props.store()).duplicateUserBrush(brush.id);
      if ('error' in answer) return setError('duplicate', answer.error);
      props.afterChange('own');
      props.onEdit(answer.brush);
    });

  const edit = (brush: UserBrush) =>
    running.run(brush.id, 'edit', async () => {
      const complete = await (await props.store()).getUserBrush(brush.id).catch(() => null);
      props.onEdit(complete ?? brush);
    });

  const remove = (brush: UserBrush) =>
    running.run(brush.id, 'delete', async () => {
      await (await props.store()).deleteUserBrush(brush.id);
      props.afterChange('own');
    });

  const duplicateButton = (brush: UserBrush, busy: string | null) => (
    <ActionButton
      icon="fi-rr-copy"
      label="Duplicate"
      runningLabel="Duplicating…"
      running={busy === 'duplicate'}
      disabled={busy !== null}
      onClick={() => void duplicate(brush)}
    />
  );

  const createdCard = (brush: UserBrush) => {
    const busy = running.of(brush.id);
    const communityId = brush.communityBrushId;
    return (
      <ItemCard
        key={brush.id}
        name={brush.name}
        preview={<PreviewImage url={brush.previewDataUrl} />}
        actions={
          <>
            <ActionButton
              icon="fi-rr-share"
              label={communityId ? 'Update' : 'Share'}
              runningLabel="Sharing…"
              running={busy === 'share'}
              disabled={busy !== null}
              onClick={() => void share(brush)}
            />
            {communityId && (
              <ActionButton
                icon="fi-rr-cloud-disabled"
                label="Take down"
                runningLabel="Taking down…"
                running={busy === 'takeDown'}
                disabled={busy !== null}
                onClick={() => void takeDown(brush, communityId)}
              />
            )}
            {duplicateButton(brush, busy)}
            <ActionButton
              icon="fi-rr-pencil"
              label="Edit"
              disabled={busy !== null}
              onClick={() => void edit(brush)}
            />
            <ActionButton
              icon="fi-rr-trash"
              label="Delete"
              danger
              disabled={busy !== null}
              onClick={() => void remove(brush)}
            />
          </>
        }
      >
        <div className="flex items-center gap-2">
          <p className="truncate text-sm font-semibold text-neutral-900">{brush.name}</p>
          {communityId && <Pill tone="green">Shared</Pill>}
        </div>
        <p className="line-clamp-2 text-xs text-neutral-500">
          {brush.description || 'Custom brush'}
        </p>
        {communityId && (
          <PublishedCounts
            hearts={brush.communityHeartsCount ?? 0}
            downloads={brush.communityDownloadsCount ?? 0}
          />
        )}
      </ItemCard>
    );
  };

  const savedCard = (brush: UserBrush) => {
    const busy = running.of(brush.id);
    return (
      <ItemCard
        key={brush.id}
        name={brush.name}
        preview={<PreviewImage url={brush.previewDataUrl} />}
        actions={
          <>
            {duplicateButton(brush, busy)}
            <ActionButton
              icon="fi-rr-trash"
              label="Remove"
              danger
              disabled={busy !== null}
              onClick={() => void remove(brush)}
            />
          </>
        }
      >
        <p className="truncate text-sm font-semibold text-neutral-900">{brush.name}</p>
        <p className="truncate text-xs text-neutral-500">
          by {brush.authorDisplayName?.trim() || 'Community'}
        </p>
      </ItemCard>
    );
  };

  const anyShared = created.some((brush) => brush.communityBrushId);
  return (
    <div className="flex flex-col gap-8">
      {(errors.share || errors.takeDown || errors.duplicate) && (
        <div className="flex flex-col gap-1">
          <ErrorLine message={errors.share} />
          <ErrorLine message={errors.takeDown} />
          <ErrorLine message={errors.duplicate} />
        </div>
      )}
      <section>
        <SectionHeading
          title="Created by you"
          text="Custom brushes you've built in the Create tab. Share them with the community."
          aside={
            <>
              <span className="text-sm text-neutral-600" data-testid="created-count">
                {countOf(created.length, 'brush', 'brushes')}
              </span>
              {anyShared && (
                <HeartsAndDownloads
                  hearts={props.totals.totalHearts}
                  downloads={props.totals.totalDownloads}
                />
              )}
            </>
          }
        />
        {created.length === 0 ? (
          <EmptyState
            title="Nothing created yet"
            text="Head to the Create tab to design your first brush."
          />
        ) : (
          <CardGrid label="Created by you">{created.map(createdCard)}</CardGrid>
        )}
      </section>
      <section>
        <SectionHeading
          title="Saved from community"
          text="Brushes you've added from other artists. Duplicate one to customize it as your own."
        />
        {saved.length === 0 ? (
          <EmptyState
            title="No saved brushes"
            text="Browse the Community tab and save brushes you like."
          />
        ) : (
          <CardGrid label="Saved from community">{saved.map(savedCard)}</CardGrid>
        )}
      </section>
    </div>
  );
}
