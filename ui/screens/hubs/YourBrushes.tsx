// The user's brushes: the ones made here (share, update, take down, duplicate, edit, delete) and
// the ones added from the community (duplicate, remove).
import { useMemo, useState } from 'react';
import type { BrushStore, CommunityTotals, UserBrush } from '../../cloud/brushes';
import { HeartsAndDownloads } from '../common/Counts';
import { ActionButton, ItemCard, PreviewImage } from './ItemParts';
import {
  ErrorLines,
  ItemSection,
  OwnCount,
  OwnTitle,
  RemoveButton,
  SavedBy,
  SharingButtons,
} from './OwnItemParts';
import { countOf } from './hubRules';
import type { HubAuthor, HubChange } from './useHubData';
import { useOwnSharing, type SharingOperations } from './useOwnSharing';
import { useRunning } from './useRunning';

export interface YourBrushesProps {
  brushes: readonly UserBrush[];
  store: () => Promise<BrushStore>;
  author: HubAuthor;
  totals: CommunityTotals;
  afterChange: (change: HubChange) => void;
  onEdit: (brush: UserBrush) => void;
}

export function YourBrushes(props: YourBrushesProps) {
  const { store, author, afterChange } = props;
  const running = useRunning();
  const [duplicateError, setDuplicateError] = useState('');
  const sharingOperations = useMemo<SharingOperations<UserBrush>>(
    () => ({
      publish: async (brush) => {
        const answer = await (
          await store()
        ).publishBrush({
          userBrushId: brush.id,
          name: brush.name,
          description: brush.description,
          settings: brush.settings,
          previewDataUrl: brush.previewDataUrl,
          authorDisplayName: author.displayName,
          authorAvatarUrl: author.avatarUrl,
        });
        return 'error' in answer ? answer : { communityId: answer.brush.id };
      },
      link: async (id, communityId) => (await store()).linkUserBrushToCommunity(id, communityId),
      takeDown: async (communityId) => (await store()).takeDownBrush(communityId),
    }),
    [store, author],
  );
  const sharing = useOwnSharing(running, sharingOperations, afterChange);
  const created = props.brushes.filter((brush) => !brush.sourceCommunityBrushId);
  const saved = props.brushes.filter((brush) => brush.sourceCommunityBrushId);

  const duplicate = (brush: UserBrush) =>
    running.run(brush.id, 'duplicate', async () => {
      setDuplicateError('');
      const answer = await (await store()).duplicateUserBrush(brush.id);
      if ('error' in answer) return setDuplicateError(answer.error);
      afterChange('own');
      props.onEdit(answer.brush);
    });

  const edit = (brush: UserBrush) =>
    running.run(brush.id, 'edit', async () => {
      const complete = await (await store()).getUserBrush(brush.id).catch(() => null);
      props.onEdit(complete ?? brush);
    });

  const remove = (brush: UserBrush) =>
    running.run(brush.id, 'delete', async () => {
      await (await store()).deleteUserBrush(brush.id);
      afterChange('own');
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
            <SharingButtons
              busy={busy}
              communityId={communityId}
              onShare={() => void sharing.share(brush)}
              onTakeDown={(id) => void sharing.takeDown(brush, id)}
            />
            {duplicateButton(brush, busy)}
            <ActionButton
              icon="fi-rr-pencil"
              label="Edit"
              disabled={busy !== null}
              onClick={() => void edit(brush)}
            />
            <RemoveButton label="Delete" busy={busy} onClick={() => void remove(brush)} />
          </>
        }
      >
        <OwnTitle name={brush.name} shared={communityId !== null} />
        <p className="line-clamp-2 text-xs text-neutral-500">
          {brush.description || 'Custom brush'}
        </p>
        {communityId && (
          <HeartsAndDownloads
            hearts={brush.communityHeartsCount ?? 0}
            downloads={brush.communityDownloadsCount ?? 0}
            heartsWord="hearts"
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
            <RemoveButton label="Remove" busy={busy} onClick={() => void remove(brush)} />
          </>
        }
      >
        <p className="truncate text-sm font-semibold text-neutral-900">{brush.name}</p>
        <SavedBy author={brush.authorDisplayName} />
      </ItemCard>
    );
  };

  return (
    <div className="flex flex-col gap-8">
      <ErrorLines messages={[...sharing.errors, duplicateError]} />
      <ItemSection
        title="Created by you"
        text="Custom brushes you've built in the Create tab. Share them with the community."
        aside={
          <OwnCount
            text={countOf(created.length, 'brush', 'brushes')}
            testId="created-count"
            anyShared={created.some((brush) => brush.communityBrushId)}
            totals={props.totals}
          />
        }
        items={created}
        card={createdCard}
        empty={{
          title: 'Nothing created yet',
          text: 'Head to the Create tab to design your first brush.',
        }}
      />
      <ItemSection
        title="Saved from community"
        text="Brushes you've added from other artists. Duplicate one to customize it as your own."
        items={saved}
        card={savedCard}
        empty={{
          title: 'No saved brushes',
          text: 'Browse the Community tab and save brushes you like.',
        }}
      />
    </div>
  );
}
