import type { RealtimeChannel, SupabaseClient } from '@supabase/supabase-js';
import { backend } from '../cloud/backendClient';
import type { LiveTransport, PresenceState, SessionChannel } from './liveTransport';

/** Inbox notices give up when the channel is not subscribed within this time. */
export const INBOX_NOTICE_TIMEOUT_MS = 2_000;

// A session's channels and the inboxes are private: the realtime service lets only the
// session's participants (or, for listening, the inbox's owner) hold them.
const PRIVATE = { private: true } as const;

function sessionChannel(client: SupabaseClient, sessionId: string, userId: string): SessionChannel {
  const channel = client.channel(`live:session:${sessionId}`, {
    config: { ...PRIVATE, presence: { key: userId }, broadcast: { self: false } },
  });
  return {
    onBroadcast(handler) {
      channel.on('broadcast', { event: '*' }, (message) => {
        const payload: unknown = message.payload;
        if (typeof message.event !== 'string') return;
        if (typeof payload !== 'object' || payload === null || Array.isArray(payload)) return;
        handler(message.event, payload as Record<string, unknown>);
      });
    },
    onPresence(handler) {
      channel.on('presence', { event: 'sync' }, () => handler('sync', null));
      channel.on('presence', { event: 'join' }, ({ key }) => handler('join', key));
      channel.on('presence', { event: 'leave' }, ({ key }) => handler('leave', key));
    },
    presenceState: () => channel.presenceState() as unknown as PresenceState,
    subscribe(onSubscribed) {
      channel.subscribe((status) => {
        if (status === 'SUBSCRIBED') onSubscribed();
      });
    },
    track(state) {
      void channel.track(state);
    },
    send(event, payload) {
      void channel.send({ type: 'broadcast', event, payload });
    },
    remove() {
      void client.removeChannel(channel);
    },
  };
}

function removeLater(client: SupabaseClient, channel: RealtimeChannel): () => void {
  return () => void client.removeChannel(channel);
}

export function supabaseLiveTransport(client: SupabaseClient = backend()): LiveTransport {
  return {
    sessionChannel: (sessionId, userId) => sessionChannel(client, sessionId, userId),
    watchParticipants(sessionId, changed) {
      const channel = client
        .channel(`live-participants:${sessionId}`, { config: PRIVATE })
        .on(
          'postgres_changes',
          {
            event: '*',
            schema: 'public',
            table: 'sketch_live_participants',
            filter: `session_id=eq.${sessionId}`,
          },
          () => changed(),
        )
        .subscribe();
      return removeLater(client, channel);
    },
    watchStatus(sessionId, status) {
      const channel = client
        .channel(`live-session-status:${sessionId}`, { config: PRIVATE })
        .on(
          'postgres_changes',
          {
            event: 'UPDATE',
            schema: 'public',
            table: 'sketch_live_sessions',
            filter: `id=eq.${sessionId}`,
          },
          (change) => {
            const next = (change.new as { status?: unknown }).status;
            if (typeof next === 'string') status(next);
          },
        )
        .subscribe();
      return removeLater(client, channel);
    },
    async readStatus(sessionId) {
      const { data } = await client
        .from('sketch_live_sessions')
        .select('status')
        .eq('id', sessionId)
        .maybeSingle();
      const status = (data as { status?: unknown } | null)?.status;
      return typeof status === 'string' ? status : null;
    },
    notifyInbox(recipientId) {
      const channel = client.channel(`user-inbox:${recipientId}`, { config: PRIVATE });
      let done = false;
      const finish = () => {
        if (done) return;
        done = true;
        clearTimeout(timer);
        void client.removeChannel(channel);
      };
      const timer = setTimeout(finish, INBOX_NOTICE_TIMEOUT_MS);
      channel.subscribe((status) => {
        if (status === 'SUBSCRIBED') {
          void channel
            .send({ type: 'broadcast', event: 'live-invite', payload: {} })
            .finally(finish);
        } else if (status === 'CHANNEL_ERROR' || status === 'TIMED_OUT') {
          finish();
        }
      });
    },
  };
}
