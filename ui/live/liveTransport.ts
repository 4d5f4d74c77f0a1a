/** A presence entry as the channel reports it: the tracked state of one client. */
export type PresenceEntry = Record<string, unknown>;
export type PresenceState = Record<string, PresenceEntry[]>;

/** The session channel: presence keyed by user id, broadcasts not echoed to the sender. */
export interface SessionChannel {
  onBroadcast(handler: (event: string, payload: Record<string, unknown>) => void): void;
  /** Sync, join and leave; `key` is the joining or leaving key (none for a sync). */
  onPresence(handler: (kind: 'sync' | 'join' | 'leave', key: string | null) => void): void;
  presenceState(): PresenceState;
  subscribe(onSubscribed: () => void): void;
  track(state: Record<string, unknown>): void;
  send(event: string, payload: Record<string, unknown>): void;
  remove(): void;
}

/** The realtime side of a live session; the editor's comes from the backend client. */
export interface LiveTransport {
  sessionChannel(sessionId: string, userId: string): SessionChannel;
  /** Calls `changed` on every change of the session's participant rows; answers the stop. */
  watchParticipants(sessionId: string, changed: () => void): () => void;
  /** Calls `status` with each new status of the session row; answers the stop. */
  watchStatus(sessionId: string, status: (status: string) => void): () => void;
  /** The session row's status as it can be read now, or null. */
  readStatus(sessionId: string): Promise<string | null>;
  /** Tells the recipient's inbox of an invite; not awaited, gives up after a while. */
  notifyInbox(recipientId: string): void;
}
