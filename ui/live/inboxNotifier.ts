import { isErrorPayload } from '../cloud/webApi';
import type { SketchLaunch } from '../screens/shell/launch';
import { requestsFromList, type InboxApi, type InboxRequest } from './inboxApi';
import { launchFromJoin, type JoinAnswer } from './joinLive';

export const INBOX_POLL_MS = 4_000;
export const INBOX_FAILED = 'Something went wrong. Try again.';

/** A row change reported on the inbox's change channel. */
export interface InboxRowChange {
  table: string;
  eventType: string;
  newRow: Record<string, unknown>;
}

/** The realtime side of the inbox: the notice channel and the change channel of one user. */
export interface InboxTransport {
  /**
   * Listens for the user's notices (`live-invite`, `sketch-share`) and for row changes of the
   * invite and share tables; `subscribed` when the change channel is established. Answers the stop.
   */
  listen(
    userId: string,
    handlers: {
      notice: () => void;
      change: (change: InboxRowChange) => void;
      subscribed: () => void;
    },
  ): () => void;
}

export interface InboxState {
  requests: InboxRequest[];
  runningId: string | null;
  error: string;
}

export interface InboxOptions {
  userId: string;
  api: InboxApi;
  transport: InboxTransport;
  join: (token: string) => Promise<JoinAnswer | { error: string }>;
  /** A live invite was accepted and joined: the editor opens on this launch. */
  onJoinLive: (launch: SketchLaunch) => void;
  /** A shared sketch was accepted into this user's library. */
  onShareAccepted?: () => void;
}

/** Whether a row change concerns this user's inbox (the server's feed is not trusted to filter). */
export function changeConcerns(change: InboxRowChange, userId: string): boolean {
  const watched =
    (change.table === 'sketch_live_invites' &&
      (change.eventType === 'INSERT' || change.eventType === 'UPDATE')) ||
    (change.table === 'sketch_shares' && change.eventType === 'INSERT');
  return watched && change.newRow.recipient_id === userId;
}

/**
 * The signed-in user's pending invites and shares: refreshed on mount, on notices, on row
 * changes, when the change channel is up and every four seconds; the first one is shown.
 */
export class InboxNotifier {
  private state: InboxState = { requests: [], runningId: null, error: '' };
  private readonly listeners = new Set<(state: InboxState) => void>();
  private stopAll: (() => void) | null = null;

  constructor(private readonly options: InboxOptions) {}

  get snapshot(): InboxState {
    return this.state;
  }

  subscribe(listener: (state: InboxState) => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  start(): void {
    if (this.stopAll) return;
    const { userId, transport } = this.options;
    const refresh = () => void this.refresh();
    const stopListening = transport.listen(userId, {
      notice: refresh,
      change: (change) => {
        if (changeConcerns(change, userId)) refresh();
      },
      subscribed: refresh,
    });
    const timer = setInterval(refresh, INBOX_POLL_MS);
    this.stopAll = () => {
      clearInterval(timer);
      stopListening();
    };
    refresh();
  }

  stop(): void {
    this.stopAll?.();
    this.stopAll = null;
  }

  async refresh(): Promise<void> {
    try {
      const requests = requestsFromList(await this.options.api.list());
      if (requests && this.stopAll) this.update({ requests });
    } catch {
      // The next trigger tries again.
    }
  }

  async accept(request: InboxRequest): Promise<void> {
    await this.run(request, async () => {
      const { api, join, onJoinLive, onShareAccepted } = this.options;
      if (request.kind === 'share') {
        const answer = await api.respondShare(request.id, true);
        if (isErrorPayload(answer)) return this.update({ error: answer.error });
        this.remove(request.id);
        onShareAccepted?.();
        return undefined;
      }
      const answer = await api.respondLive(request.id, true);
      if (isErrorPayload(answer)) return this.update({ error: answer.error });
      const token = typeof answer.token === 'string' && answer.token ? answer.token : null;
      const joined = await join(token ?? request.sessionToken);
      if (isErrorPayload(joined)) return this.update({ error: joined.error });
      this.remove(request.id);
      onJoinLive(launchFromJoin(joined));
      return undefined;
    });
  }

  async decline(request: InboxRequest): Promise<void> {
    await this.run(request, async () => {
      const { api } = this.options;
      if (request.kind === 'share') await api.respondShare(request.id, false);
      else await api.respondLive(request.id, false);
      this.remove(request.id);
    });
  }

  private async run(request: InboxRequest, action: () => Promise<void>): Promise<void> {
    this.update({ runningId: request.id, error: '' });
    try {
      await action();
    } catch {
      this.update({ error: INBOX_FAILED });
    } finally {
      this.update({ runningId: null });
    }
  }

  private remove(id: string): void {
    this.update({ requests: this.state.requests.filter((request) => request.id !== id) });
  }

  private update(patch: Partial<InboxState>): void {
    this.state = { ...this.state, ...patch };
    for (const listener of [...this.listeners]) listener(this.state);
  }
}
