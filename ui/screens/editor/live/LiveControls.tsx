import { useState, useSyncExternalStore } from 'react';
import type { LiveSessionController } from '../../../live/liveSessionController';
import { BetaBadge } from '../../common/Badges';
import { Icon } from '../../common/Icon';
import { Spinner } from '../../library/Modal';

function useLiveState(controller: LiveSessionController) {
  return useSyncExternalStore(
    (changed) => controller.subscribe(changed),
    () => controller.snapshot,
  );
}

/**
 * The header's live controls: the start button for the host of a cloud sketch, and while a
 * session is active the "Live together" pill whose menu ends (host) or leaves (guest) it.
 */
export function LiveControls({
  controller,
  guest,
}: {
  controller: LiveSessionController;
  guest: boolean;
}) {
  const state = useLiveState(controller);
  const [menuOpen, setMenuOpen] = useState(false);
  if (!controller.isActive) {
    if (guest) return null;
    return (
      <button
        type="button"
        className="inline-flex items-center gap-1.5 rounded-lg px-2 py-1 text-sm hover:bg-neutral-100 disabled:opacity-60"
        title="Start a live sketch session (beta)"
        aria-label="Start a live sketch session (beta)"
        disabled={state.isStarting}
        onClick={() => void controller.beginLiveSketch()}
      >
        {state.isStarting ? <Spinner /> : <Icon name="fi-rr-users" />}
        {state.isStarting ? 'Starting…' : 'Live sketch'}
        <BetaBadge />
      </button>
    );
  }
  const host = controller.isHost;
  return (
    <div role="region" aria-label="Live sketch session" className="relative inline-flex">
      <button
        type="button"
        aria-label="Live session options"
        className="inline-flex items-center gap-1.5 rounded-full bg-emerald-50 px-2.5 py-1 text-xs font-semibold text-emerald-700 ring-1 ring-emerald-200"
        onClick={() => setMenuOpen((open) => !open)}
      >
        <span className="h-2 w-2 animate-pulse rounded-full bg-emerald-500" />
        Live together
      </button>
      {menuOpen && (
        <div
          role="menu"
          className="absolute top-full left-0 z-50 mt-1 rounded-lg bg-white p-1 shadow-lg ring-1 ring-neutral-200"
        >
          <button
            type="button"
            role="menuitem"
            className="inline-flex items-center gap-1.5 rounded-md px-3 py-1.5 text-sm whitespace-nowrap text-red-600 hover:bg-red-50 disabled:opacity-60"
            disabled={state.isEndingSession}
            onClick={() => {
              setMenuOpen(false);
              if (host) controller.endSession(false);
              else void controller.leaveSession();
            }}
          >
            {state.isEndingSession && <Spinner />}
            {host ? 'End session for everyone' : 'Leave session'}
          </button>
        </div>
      )}
    </div>
  );
}
