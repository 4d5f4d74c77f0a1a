import { useEffect, useState, useSyncExternalStore } from 'react';
import { inboxApi } from '../../live/inboxApi';
import { InboxNotifier } from '../../live/inboxNotifier';
import { requestJoin } from '../../live/joinLive';
import { supabaseInboxTransport } from '../../live/supabaseInboxTransport';
import type { SketchLaunch } from '../shell/launch';
import { LIBRARY_CHANGED_EVENT } from './inboxEvents';
import { InboxPopup } from './InboxPopup';

function useNotifier(userId: string, onJoinLive: (launch: SketchLaunch) => void): InboxNotifier {
  const [notifier] = useState(
    () =>
      new InboxNotifier({
        userId,
        api: inboxApi(),
        transport: supabaseInboxTransport(),
        join: (token) => requestJoin(token),
        onJoinLive,
        onShareAccepted: () => window.dispatchEvent(new Event(LIBRARY_CHANGED_EVENT)),
      }),
  );
  useEffect(() => {
    notifier.start();
    return () => notifier.stop();
  }, [notifier]);
  return notifier;
}

/**
 * The signed-in user's invites and shared sketches, shown one at a time over whatever screen is
 * open. Mounted per user: a new user id mounts a new one.
 */
export function InboxNotifierView({
  userId,
  onJoinLive,
}: {
  userId: string;
  onJoinLive: (launch: SketchLaunch) => void;
}) {
  const notifier = useNotifier(userId, onJoinLive);
  const state = useSyncExternalStore(
    (changed) => notifier.subscribe(changed),
    () => notifier.snapshot,
  );
  const request = state.requests[0];
  if (!request) return null;
  return (
    <InboxPopup
      request={request}
      running={state.runningId === request.id}
      error={state.error}
      onAccept={() => void notifier.accept(request)}
      onDecline={() => void notifier.decline(request)}
    />
  );
}
