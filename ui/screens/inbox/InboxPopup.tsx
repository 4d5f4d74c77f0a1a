import type { InboxRequest } from '../../live/inboxApi';
import { BetaBadge } from '../common/Badges';
import { Icon } from '../common/Icon';
import { PRIMARY_BUTTON, SECONDARY_BUTTON } from '../library/Modal';

export interface InboxPopupProps {
  request: InboxRequest;
  running: boolean;
  error: string;
  onAccept: () => void;
  onDecline: () => void;
}

function Thumbnail({ request }: { request: InboxRequest }) {
  if (request.sketchThumbnail) {
    return (
      <img
        src={request.sketchThumbnail}
        alt={request.sketchTitle}
        className="h-14 w-14 shrink-0 rounded-lg bg-white object-cover ring-1 ring-neutral-200"
      />
    );
  }
  return (
    <span className="inline-flex h-14 w-14 shrink-0 items-center justify-center rounded-lg bg-neutral-100 text-lg text-neutral-500">
      <Icon name="fi-rr-pencil" />
    </span>
  );
}

/** The first pending invite or share, at the bottom centre of the window. */
export function InboxPopup({ request, running, error, onAccept, onDecline }: InboxPopupProps) {
  const live = request.kind === 'live';
  return (
    <div
      role="dialog"
      aria-live="polite"
      aria-label={live ? 'Live sketch invite (beta)' : 'Shared sketch'}
      className="fixed bottom-6 left-1/2 z-40 w-[22rem] max-w-[calc(100vw-2rem)] -translate-x-1/2 rounded-2xl bg-white p-4 text-neutral-900 shadow-xl ring-1 ring-neutral-200"
    >
      <div className="flex gap-3">
        <Thumbnail request={request} />
        <div className="min-w-0 flex-1">
          <p className="text-[10px] font-semibold tracking-wide text-neutral-500 uppercase">
            {live ? 'Live sketch invite' : 'Shared sketch'}
            {live && <BetaBadge />}
          </p>
          <p className="truncate text-sm font-semibold">{request.sketchTitle}</p>
          <p className="truncate text-xs text-neutral-600">
            {live
              ? `${request.senderLabel} invited you to draw together live`
              : `Shared by ${request.senderLabel}`}
          </p>
        </div>
      </div>
      {error && (
        <p role="alert" className="mt-3 text-sm text-red-600">
          {error}
        </p>
      )}
      <div className="mt-3 flex justify-end gap-2">
        <button type="button" className={SECONDARY_BUTTON} disabled={running} onClick={onDecline}>
          Decline
        </button>
        <button
          type="button"
          className={`${PRIMARY_BUTTON} relative inline-flex items-center gap-1.5`}
          disabled={running}
          onClick={onAccept}
        >
          {running ? (
            <Icon name="fi-rr-spinner" className="animate-spin" />
          ) : (
            <Icon name={live ? 'fi-rr-users' : 'fi-rr-check'} />
          )}
          {live ? 'Join live' : 'Accept'}
          {live && <BetaBadge tone="emerald" placement="corner" />}
        </button>
      </div>
    </div>
  );
}
