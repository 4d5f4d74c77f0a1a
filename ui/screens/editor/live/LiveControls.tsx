import { useState } from 'react';
import type { LiveSessionController } from '../../../live/liveSessionController';
import { BetaBadge } from '../../common/Badges';
import { Icon } from '../../common/Icon';
import { Spinner } from '../../library/Modal';
import { useBarPopover } from './useBarPopover';
import { InviteDialog } from './InviteDialog';
import { ParticipantList } from './ParticipantList';
import { useLiveState } from './useLiveState';

function StartButton({ controller }: { controller: LiveSessionController }) {
  const { isStarting } = useLiveState(controller);
  return (
    <button
      type="button"
      className="inline-flex items-center gap-1.5 rounded-lg px-2 py-1 text-sm hover:bg-neutral-100 disabled:opacity-60"
      title="Start a live sketch session (beta)"
      aria-label="Start a live sketch session (beta)"
      disabled={isStarting}
      onClick={() => void controller.beginLiveSketch()}
    >
      {isStarting ? <Spinner /> : <Icon name="fi-rr-users" />}
      {isStarting ? 'Starting…' : 'Live sketch'}
      <BetaBadge />
    </button>
  );
}

/** The pulsing "Live together" pill; its menu ends the session (host) or leaves it (guest). */
function SessionMenu({ controller }: { controller: LiveSessionController }) {
  const { isEndingSession } = useLiveState(controller);
  const { open, frame, toggle, close } = useBarPopover();
  const host = controller.isHost;
  return (
    <div ref={frame} className="relative inline-flex">
      <button
        type="button"
        aria-label="Live session options"
        aria-expanded={open}
        className="inline-flex items-center gap-1.5 rounded-full bg-emerald-50 px-2.5 py-1 text-xs font-semibold whitespace-nowrap text-emerald-700 ring-1 ring-emerald-200"
        onClick={toggle}
      >
        <span className="h-2 w-2 animate-pulse rounded-full bg-emerald-500" />
        Live together
      </button>
      {open && (
        <div
          role="menu"
          className="absolute top-full left-0 z-50 mt-1 rounded-lg bg-white p-1 shadow-lg ring-1 ring-neutral-200"
        >
          <button
            type="button"
            role="menuitem"
            className="inline-flex items-center gap-1.5 rounded-md px-3 py-1.5 text-sm whitespace-nowrap text-red-600 hover:bg-red-50 disabled:opacity-60"
            disabled={isEndingSession}
            onClick={() => {
              if (host) {
                close();
                controller.endSession(false);
              } else {
                void controller.leaveSession().finally(() => close());
              }
            }}
          >
            {isEndingSession && <Spinner />}
            {host ? 'End session for everyone' : 'Leave session'}
          </button>
        </div>
      )}
    </div>
  );
}

/** A guest whose connection came back may lack what was drawn meanwhile: it can reload. */
function CatchUpNotice({ controller }: { controller: LiveSessionController }) {
  const { missedEvents } = useLiveState(controller);
  const [busy, setBusy] = useState(false);
  if (!missedEvents) return null;
  return (
    <button
      type="button"
      title="Reconnected: some changes may be missing"
      className="inline-flex items-center gap-1 rounded-lg bg-amber-50 px-2 py-1 text-xs font-medium text-amber-800 ring-1 ring-amber-200 disabled:opacity-60"
      disabled={busy}
      onClick={() => {
        setBusy(true);
        void controller.catchUp().finally(() => setBusy(false));
      }}
    >
      {busy ? <Spinner /> : <Icon name="fi-rr-refresh" />}
      Reload sketch
    </button>
  );
}

/**
 * The header's live controls: the start button for the host of a cloud sketch; while a session
 * is active the session bar (pill, participants, invite); and the invite dialog while it is open.
 */
export function LiveControls({
  controller,
  guest,
  title,
}: {
  controller: LiveSessionController;
  guest: boolean;
  /** The sketch's title as the invite dialog names it. */
  title: string;
}) {
  const { inviteOpen } = useLiveState(controller);
  const active = controller.isActive;
  return (
    <>
      {active ? (
        <div
          role="region"
          aria-label="Live sketch session"
          className="inline-flex items-center gap-1.5"
        >
          <SessionMenu controller={controller} />
          <ParticipantList controller={controller} />
          {guest && <CatchUpNotice controller={controller} />}
          {!guest && (
            <button
              type="button"
              aria-label="Invite to live session"
              className="inline-flex items-center gap-1 rounded-lg px-2 py-1 text-sm whitespace-nowrap hover:bg-neutral-100"
              onClick={() => controller.openInvite()}
            >
              <Icon name="fi-rr-user-add" />
              Invite
            </button>
          )}
        </div>
      ) : (
        !guest && <StartButton controller={controller} />
      )}
      {inviteOpen && !guest && <InviteDialog controller={controller} title={title} />}
    </>
  );
}
