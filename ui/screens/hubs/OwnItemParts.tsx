// Pieces of the cards and sections of the user's own items, brushes and fonts alike.
import type { ReactNode } from 'react';
import type { CommunityTotals } from '../../cloud/brushes';
import { HeartsAndDownloads } from '../common/Counts';
import { ActionButton, CardGrid, EmptyState, ErrorLine, Pill, SectionHeading } from './ItemParts';

/** "Share" (or "Update" once shared) and "Take down" while shared. */
export function SharingButtons(props: {
  busy: string | null;
  communityId: string | null;
  onShare: () => void;
  onTakeDown: (communityId: string) => void;
}) {
  const { busy, communityId } = props;
  return (
    <>
      <ActionButton
        icon="fi-rr-share"
        label={communityId ? 'Update' : 'Share'}
        runningLabel="Sharing…"
        running={busy === 'share'}
        disabled={busy !== null}
        onClick={props.onShare}
      />
      {communityId && (
        <ActionButton
          icon="fi-rr-cloud-disabled"
          label="Take down"
          runningLabel="Taking down…"
          running={busy === 'takeDown'}
          disabled={busy !== null}
          onClick={() => props.onTakeDown(communityId)}
        />
      )}
    </>
  );
}

export function RemoveButton(props: { label: string; busy: string | null; onClick: () => void }) {
  return (
    <ActionButton
      icon="fi-rr-trash"
      label={props.label}
      danger
      disabled={props.busy !== null}
      onClick={props.onClick}
    />
  );
}

export function OwnTitle({ name, shared }: { name: string; shared: boolean }) {
  return (
    <div className="flex items-center gap-2">
      <p className="truncate text-sm font-semibold text-neutral-900">{name}</p>
      {shared && <Pill tone="green">Shared</Pill>}
    </div>
  );
}

export function SavedBy({ author }: { author: string | null }) {
  return <p className="truncate text-xs text-neutral-500">by {author?.trim() || 'Community'}</p>;
}

/** The red lines of the actions that failed, above the sections. */
export function ErrorLines({ messages }: { messages: readonly string[] }) {
  if (!messages.some(Boolean)) return null;
  return (
    <div className="flex flex-col gap-1">
      {messages.map((message, index) => (
        <ErrorLine key={index} message={message} />
      ))}
    </div>
  );
}

/** A titled section of cards, or its empty-state lines. */
export function ItemSection<T>(props: {
  title: string;
  text: string;
  aside?: ReactNode;
  items: readonly T[];
  card: (item: T) => ReactNode;
  empty: { title: string; text: string };
}) {
  return (
    <section>
      <SectionHeading title={props.title} text={props.text} aside={props.aside} />
      {props.items.length === 0 ? (
        <EmptyState title={props.empty.title} text={props.empty.text} />
      ) : (
        <CardGrid label={props.title}>{props.items.map(props.card)}</CardGrid>
      )}
    </section>
  );
}

/** How many items the user made, and the hearts and downloads of those shared. */
export function OwnCount(props: {
  text: string;
  testId: string;
  anyShared: boolean;
  totals: CommunityTotals;
}) {
  return (
    <>
      <span className="text-sm text-neutral-600" data-testid={props.testId}>
        {props.text}
      </span>
      {props.anyShared && (
        <HeartsAndDownloads
          hearts={props.totals.totalHearts}
          downloads={props.totals.totalDownloads}
        />
      )}
    </>
  );
}
