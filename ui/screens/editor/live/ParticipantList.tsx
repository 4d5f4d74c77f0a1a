import type { LiveSessionController } from '../../../live/liveSessionController';
import { Spinner } from '../../library/Modal';
import { Icon } from '../../common/Icon';
import { useBarPopover } from './useBarPopover';
import { ParticipantAvatar } from './ParticipantAvatar';
import { useLiveState } from './useLiveState';

/** Avatars shown overlapping in the bar before the rest are counted. */
const SHOWN_AVATARS = 4;

/**
 * The overlapping avatars of everyone in the session; they open the list, where the host can
 * remove the others.
 */
export function ParticipantList({ controller }: { controller: LiveSessionController }) {
  const { participants, kickingParticipantId } = useLiveState(controller);
  const { open, frame, toggle } = useBarPopover();
  const host = controller.isHost;
  const hidden = participants.length - SHOWN_AVATARS;
  return (
    <div ref={frame} className="relative inline-flex">
      <button
        type="button"
        aria-label="Show everyone in this session"
        aria-expanded={open}
        className="inline-flex items-center rounded-full px-1 py-0.5 hover:bg-neutral-100"
        onClick={toggle}
      >
        <span className="flex -space-x-2">
          {participants.slice(0, SHOWN_AVATARS).map((participant) => (
            <ParticipantAvatar key={participant.id} participant={participant} size={24} ring />
          ))}
        </span>
        {hidden > 0 && <span className="ml-1 text-xs text-neutral-600">+{hidden}</span>}
      </button>
      {open && (
        <div
          role="dialog"
          aria-label="Session participants"
          className="absolute top-full right-0 z-50 mt-1 w-64 rounded-lg bg-white p-2 shadow-lg ring-1 ring-neutral-200"
        >
          <p className="px-1 pb-1 text-xs font-semibold text-neutral-500">Session participants</p>
          <ul>
            {participants.map((participant) => (
              <li key={participant.id} className="flex items-center gap-2 rounded-md px-1 py-1">
                <ParticipantAvatar participant={participant} />
                <span data-testid="participant-name" className="min-w-0 flex-1 truncate text-sm">
                  {participant.displayName}
                  {participant.isYou && <span className="ml-1 text-neutral-500">You</span>}
                </span>
                {host && !participant.isYou && (
                  <button
                    type="button"
                    aria-label={`Remove ${participant.displayName} from session`}
                    title={`Remove ${participant.displayName}`}
                    disabled={kickingParticipantId === participant.id}
                    className="inline-flex h-6 w-6 items-center justify-center rounded-md text-neutral-500 hover:bg-red-50 hover:text-red-600 disabled:opacity-60"
                    onClick={() => void controller.kickParticipant(participant.id)}
                  >
                    {kickingParticipantId === participant.id ? (
                      <Spinner />
                    ) : (
                      <Icon name="fi-rr-user-xmark" />
                    )}
                  </button>
                )}
              </li>
            ))}
          </ul>
        </div>
      )}
    </div>
  );
}
