import type { SupabaseClient } from '@supabase/supabase-js';
import { backend } from '../cloud/backendClient';
import type { InboxRowChange, InboxTransport } from './inboxNotifier';

const NOTICES = ['live-invite', 'sketch-share'] as const;
const WATCHED: ReadonlyArray<{ table: string; event: 'INSERT' | 'UPDATE' }> = [
  { table: 'sketch_live_invites', event: 'INSERT' },
  { table: 'sketch_live_invites', event: 'UPDATE' },
  { table: 'sketch_shares', event: 'INSERT' },
];

export function supabaseInboxTransport(client: SupabaseClient = backend()): InboxTransport {
  return {
    listen(userId, { notice, change, subscribed }) {
      // Only the owner hears an inbox, so it is joined as a private channel.
      const inbox = client.channel(`user-inbox:${userId}`, { config: { private: true } });
      for (const event of NOTICES) inbox.on('broadcast', { event }, () => notice());
      inbox.subscribe();
      const rows = client.channel(`incoming-sketch-db:${userId}`);
      for (const { table, event } of WATCHED) {
        rows.on('postgres_changes', { event, schema: 'public', table }, (payload) => {
          const reported: InboxRowChange = {
            table: payload.table,
            eventType: payload.eventType,
            newRow: (payload.new ?? {}) as Record<string, unknown>,
          };
          change(reported);
        });
      }
      rows.subscribe((status) => {
        if (status === 'SUBSCRIBED') subscribed();
      });
      return () => {
        void client.removeChannel(inbox);
        void client.removeChannel(rows);
      };
    },
  };
}
