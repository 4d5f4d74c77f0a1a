import { isErrorPayload } from '../cloud/webApi';
import { sessionOfJoin } from './joinLive';
import type { LiveSessionApi, LiveSessionRecord } from './liveApi';
import { LiveEventRouter, type LiveEventGroup, type LiveEventHandler } from './liveEvents';
import type { LiveTransport, SessionChannel } from './liveTransport';
import { participantColor } from './participantLook';
import { orderedParticipants, type Participant } from './participants';
import {
  CURSOR_SWEEP_MS,
  CursorThrottle,
  RemoteCursorTable,
  cursorFromPresence,
  type RemoteCursor,
} from './remoteCursors';

export const SAVE_BEFORE_LIVE = 'Save your sketch before starting a live session.';
export const NOT_A_PARTICIPANT = 'Not a participant.';
export const TOUCH_MS = 60_000;
export const PARTICIPANT_REFRESH_MS = 5_000;
export const STATUS_READ_MS = 5_000;

export type InviteStatus = 'idle' | 'sending' | 'sent' | 'error';

/** This user as the others see them. */
export interface LocalProfile {
  userId: string;
  displayName: string;
  avatarUrl: string | null;
  initials: string;
  color: string;
}

export interface LiveState {
  session: LiveSessionRecord | null;
  participants: Participant[];
  remoteCursors: RemoteCursor[];
  inviteOpen: boolean;
  inviteStatus: InviteStatus;
  inviteError: string;
  isStarting: boolean;
  startError: string;
  removedFromSession: boolean;
  isEndingSession: boolean;
  kickingParticipantId: string | null;
  currentUserId: string | null;
  /** This guest's channel was lost and joined again: events may have been missed meanwhile. */
  missedEvents: boolean;
}

export interface LiveControllerOptions {
  sketchId: string | null;
  initialSession: LiveSessionRecord | null;
  /** A launch's live token: without a session record the session is joined by it. */
  liveToken?: string | null;
  /** Saves the sketch and answers its id (a new sketch gets its cloud id). */
  saveSketch: () => Promise<string | null>;
  api: LiveSessionApi;
  transport: LiveTransport;
  now?: () => number;
}

const INITIAL: LiveState = {
  session: null,
  participants: [],
  remoteCursors: [],
  inviteOpen: false,
  inviteStatus: 'idle',
  inviteError: '',
  isStarting: false,
  startError: '',
  removedFromSession: false,
  isEndingSession: false,
  kickingParticipantId: null,
  currentUserId: null,
  missedEvents: false,
};

/**
 * The live session of one opened cloud sketch: starting or joining, the session channel, the
 * participants and remote cursors, inviting, removing, leaving and ending. The editor reads its
 * state and calls its operations; everything runs on the page's one script thread.
 */
export class LiveSessionController {
  private state: LiveState;
  private readonly listeners = new Set<(state: LiveState) => void>();
  private readonly router = new LiveEventRouter();
  private readonly cursors: RemoteCursorTable;
  private readonly throttle = new CursorThrottle((x, y) => this.sendCursor(x, y));
  private profile: LocalProfile | null = null;
  private seenInList = false;
  private ended = false;
  private teardown: (() => void) | null = null;
  private channel: SessionChannel | null = null;
  private catchUpHandler: ((content: string) => Promise<void>) | null = null;
  private catchingUp = false;
  /** A catch-up waits for the editor to say how to put the sketch in place. */
  private catchUpPending = false;

  constructor(private readonly options: LiveControllerOptions) {
    this.cursors = new RemoteCursorTable(options.now);
    this.state = { ...INITIAL, session: options.initialSession };
  }

  get snapshot(): LiveState {
    return this.state;
  }

  get isActive(): boolean {
    const { session, removedFromSession } = this.state;
    return session !== null && session.status === 'active' && !removedFromSession;
  }

  get isHost(): boolean {
    return this.state.session?.isHost ?? false;
  }

  get sessionLink(): string {
    return this.state.session?.url ?? '';
  }

  /** While active, the name of the first listed participant other than this user. */
  get friendInSessionName(): string {
    if (!this.isActive) return '';
    return this.state.participants.find((p) => !p.isYou)?.displayName ?? '';
  }

  subscribe(listener: (state: LiveState) => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  /** Registers the handler of one group of live events; answers its removal. */
  register(group: LiveEventGroup, handler: LiveEventHandler): () => void {
    return this.router.register(group, handler);
  }

  /**
   * The profile is known: the session channel opens when there is a session, or the session of
   * a launch that carries only a token is joined first.
   */
  start(profile: LocalProfile): void {
    this.profile = profile;
    this.update({ currentUserId: profile.userId });
    const token = this.options.liveToken;
    if (!this.state.session && token) void this.joinByToken(token);
    else this.connect();
  }

  /** How the editor puts the saved sketch in place of what it shows (catching up). */
  registerCatchUp(handler: (content: string) => Promise<void>): () => void {
    this.catchUpHandler = handler;
    if (this.catchUpPending) void this.catchUp();
    return () => {
      if (this.catchUpHandler === handler) this.catchUpHandler = null;
    };
  }

  /**
   * Replaces what this guest shows with the sketch as last saved, after its channel was lost:
   * the host saves every change it applies, so the saved sketch holds what was missed.
   */
  async catchUp(): Promise<void> {
    const token = this.state.session?.token;
    if (!token || this.catchingUp) return;
    if (!this.catchUpHandler) {
      this.catchUpPending = true;
      return;
    }
    this.catchingUp = true;
    try {
      const answer = await this.options.api.join(token).catch(() => null);
      const content = answer && !isErrorPayload(answer) ? answer.sketch.canvasData : null;
      if (content && this.catchUpHandler) {
        await this.catchUpHandler(content);
        this.catchUpPending = false;
        this.update({ missedEvents: false });
      }
    } finally {
      this.catchingUp = false;
    }
  }

  openInvite(): void {
    this.update({ inviteOpen: true });
  }

  closeInvite(): void {
    this.update({ inviteOpen: false, inviteStatus: 'idle', inviteError: '', startError: '' });
  }

  async beginLiveSketch(): Promise<void> {
    this.update({ startError: '', inviteOpen: true });
    if (this.state.session?.status === 'active' && !this.ended) return;
    this.update({ isStarting: true });
    try {
      const sketchId = this.options.sketchId ?? (await this.options.saveSketch());
      if (!sketchId) {
        this.update({ startError: SAVE_BEFORE_LIVE });
        return;
      }
      const answer = await this.options.api.createOrGet(sketchId);
      if (isErrorPayload(answer)) this.update({ startError: answer.error });
      else this.enterSession(answer);
    } finally {
      this.update({ isStarting: false });
    }
  }

  broadcast(event: string, payload: Record<string, unknown>): void {
    if (this.isActive) this.channel?.send(event, payload);
  }

  trackCursor(x: number, y: number): void {
    if (this.isActive) this.throttle.track(x, y);
  }

  async sendInvite(email: string): Promise<void> {
    const session = this.state.session;
    if (!session) return;
    this.update({ inviteStatus: 'sending', inviteError: '' });
    const answer = await this.options.api.invite(session.sessionId, email);
    if (isErrorPayload(answer)) {
      this.update({ inviteStatus: 'error', inviteError: answer.error });
      return;
    }
    this.options.transport.notifyInbox(answer.recipientId);
    this.update({ inviteStatus: 'sent' });
  }

  async kickParticipant(userId: string): Promise<void> {
    const session = this.state.session;
    if (!session || !this.profile) return;
    this.update({ kickingParticipantId: userId });
    try {
      const answer = await this.options.api.kick(session.sessionId, userId);
      if (isErrorPayload(answer)) return;
      this.channel?.send('session:kick', {
        hostUserId: this.profile.userId,
        kickedUserId: userId,
      });
      this.dropUser(userId);
      void this.refreshParticipants();
    } finally {
      this.update({ kickingParticipantId: null });
    }
  }

  /** "Leave session" of a guest. */
  async leaveSession(): Promise<void> {
    const session = this.state.session;
    if (!session || !this.isActive || this.state.isEndingSession) return;
    this.update({ isEndingSession: true });
    try {
      const answer = await this.options.api.leave(session.sessionId);
      if (!isErrorPayload(answer)) this.sessionOver();
    } finally {
      this.update({ isEndingSession: false });
    }
  }

  /** Ends the host's own active session for everyone. */
  endSession(keepAlive: boolean): void {
    const session = this.state.session;
    if (!session || !session.isHost || session.status !== 'active' || this.ended || !this.profile) {
      return;
    }
    this.ended = true;
    this.channel?.send('session:end', { hostUserId: this.profile.userId });
    this.update({ session: { ...session, status: 'ended' }, participants: [], remoteCursors: [] });
    this.cursors.clear();
    void this.options.api.end(session.sessionId, keepAlive);
  }

  /** The page is going away: the host's session ends with a keep-alive request. */
  pageHidden(): void {
    this.endSession(true);
  }

  /**
   * The editor closed: channels go, and a host's session ends for everyone unless a newer
   * controller of the same editor carries it on (`endHosted` false).
   */
  dispose(endHosted = true): void {
    if (endHosted) this.endSession(true);
    this.disconnect();
    this.throttle.stop();
    this.listeners.clear();
  }

  private async joinByToken(token: string): Promise<void> {
    const answer = await this.options.api.join(token).catch(() => null);
    if (!answer || isErrorPayload(answer)) {
      this.update({ removedFromSession: true });
      return;
    }
    const session = sessionOfJoin(answer);
    this.enterSession(session);
    // The launch brought no content of its own: what the session holds is put in place.
    this.update({ missedEvents: !session.isHost });
    if (!session.isHost) void this.catchUp();
  }

  private enterSession(session: LiveSessionRecord): void {
    const changed = session.sessionId !== this.state.session?.sessionId;
    if (changed || this.ended) {
      this.endSession(true);
      this.disconnect();
      this.seenInList = false;
      this.ended = false;
      this.cursors.clear();
      this.update({ participants: [], remoteCursors: [], removedFromSession: false });
    }
    this.update({ session });
    this.connect();
  }

  private connect(): void {
    const session = this.state.session;
    const profile = this.profile;
    if (!session || !profile || this.teardown || session.status !== 'active') return;
    const { transport, api } = this.options;
    const channel = transport.sessionChannel(session.sessionId, profile.userId);
    this.channel = channel;
    channel.onBroadcast((event, payload) => this.onBroadcast(event, payload));
    channel.onPresence((kind, key) => this.onPresence(kind, key));
    let subscriptions = 0;
    channel.subscribe(() => {
      subscriptions += 1;
      // A channel lost with its connection is joined again by the client library; what was
      // broadcast meanwhile never reaches a guest, whose picture may then lack it.
      if (subscriptions > 1 && !session.isHost) this.update({ missedEvents: true });
      channel.track({
        userId: profile.userId,
        displayName: profile.displayName,
        avatarUrl: profile.avatarUrl,
        initials: profile.initials,
        color: profile.color,
      });
      // The presence state arrives after the subscription, so the host is not looked for yet.
      this.cursorsFromPresence(false);
      void this.refreshParticipants();
    });
    const stopParticipants = transport.watchParticipants(session.sessionId, () => {
      void this.refreshParticipants();
    });
    const stopStatus = transport.watchStatus(session.sessionId, (status) => this.onStatus(status));
    const timers = [
      setInterval(() => void api.touch(session.sessionId).catch(() => undefined), TOUCH_MS),
      setInterval(() => void this.refreshParticipants(), PARTICIPANT_REFRESH_MS),
      setInterval(() => {
        if (this.cursors.sweep()) this.update({ remoteCursors: this.cursors.list() });
      }, CURSOR_SWEEP_MS),
    ];
    if (!session.isHost) {
      timers.push(setInterval(() => void this.readStatus(session.sessionId), STATUS_READ_MS));
    }
    this.teardown = () => {
      timers.forEach(clearInterval);
      stopParticipants();
      stopStatus();
      channel.remove();
    };
    void this.refreshParticipants();
  }

  private disconnect(): void {
    const teardown = this.teardown;
    this.teardown = null;
    teardown?.();
    this.channel = null;
  }

  private onBroadcast(event: string, payload: Record<string, unknown>): void {
    if (event === 'cursor:move') {
      this.onRemoteCursor(payload);
    } else if (event === 'session:kick') {
      const kicked = payload.kickedUserId;
      if (kicked === this.profile?.userId) this.sessionOver();
      else if (typeof kicked === 'string') {
        this.dropUser(kicked);
        void this.refreshParticipants();
      }
    } else if (event === 'session:end') {
      if (!this.isHost) this.sessionOver();
    } else {
      this.router.route(event, payload);
    }
  }

  private onRemoteCursor(payload: Record<string, unknown>): void {
    const userId = payload.userId;
    if (typeof userId !== 'string' || userId === this.profile?.userId) return;
    if (typeof payload.x !== 'number' || typeof payload.y !== 'number') return;
    this.cursors.put({
      userId,
      displayName: typeof payload.displayName === 'string' ? payload.displayName : 'Guest',
      color: typeof payload.color === 'string' ? payload.color : participantColor(userId),
      x: payload.x,
      y: payload.y,
    });
    this.update({ remoteCursors: this.cursors.list() });
  }

  private onPresence(kind: 'sync' | 'join' | 'leave', key: string | null): void {
    const hostId = this.state.session?.hostUserId;
    if (kind === 'leave' && !this.isHost && key !== null && key === hostId) {
      this.sessionOver();
      return;
    }
    this.cursorsFromPresence(kind === 'sync');
    void this.refreshParticipants();
  }

  private cursorsFromPresence(lookForHost: boolean): void {
    const channel = this.channel;
    const session = this.state.session;
    const profile = this.profile;
    if (!channel || !session || !profile) return;
    const presence = channel.presenceState();
    if (lookForHost && !session.isHost && this.seenInList) {
      const hostThere = Object.entries(presence).some(
        ([key, entries]) =>
          key === session.hostUserId || entries.some((e) => e.userId === session.hostUserId),
      );
      if (!hostThere) {
        this.sessionOver();
        return;
      }
    }
    for (const [key, entries] of Object.entries(presence)) {
      for (const entry of entries) {
        const cursor = cursorFromPresence(key, entry, profile.userId);
        if (cursor) this.cursors.put(cursor);
      }
    }
    this.update({ remoteCursors: this.cursors.list() });
  }

  private async refreshParticipants(): Promise<void> {
    const session = this.state.session;
    const profile = this.profile;
    if (!session || !profile || this.state.removedFromSession) return;
    const answer = await this.options.api.participants(session.sessionId).catch(() => null);
    if (answer === null || this.state.session?.sessionId !== session.sessionId) return;
    if (this.state.removedFromSession) return;
    if (isErrorPayload(answer)) {
      if (!session.isHost && answer.error === NOT_A_PARTICIPANT) this.sessionOver();
      return;
    }
    const listed = answer.participants ?? [];
    const inList = listed.some((p) => p.userId === profile.userId);
    if (inList) this.seenInList = true;
    else if (!session.isHost && this.seenInList) {
      this.sessionOver();
      return;
    }
    this.update({ participants: orderedParticipants(listed, profile.userId) });
  }

  private onStatus(status: string): void {
    const session = this.state.session;
    if (!session || status !== 'ended') return;
    if (session.isHost) {
      this.update({
        session: { ...session, status: 'ended' },
        participants: [],
        remoteCursors: [],
      });
      this.cursors.clear();
    } else {
      this.sessionOver();
    }
  }

  private async readStatus(sessionId: string): Promise<void> {
    const status = await this.options.transport.readStatus(sessionId).catch(() => null);
    if (status !== null && this.state.session?.sessionId === sessionId) this.onStatus(status);
  }

  /** The session is over for this guest: removed, status ended, nobody shown. */
  private sessionOver(): void {
    const session = this.state.session;
    if (!session || session.isHost) return;
    this.cursors.clear();
    this.throttle.stop();
    this.update({
      session: { ...session, status: 'ended' },
      removedFromSession: true,
      participants: [],
      remoteCursors: [],
    });
  }

  private dropUser(userId: string): void {
    this.cursors.drop(userId);
    this.update({
      participants: this.state.participants.filter((p) => p.id !== userId),
      remoteCursors: this.cursors.list(),
    });
  }

  private sendCursor(x: number, y: number): void {
    const profile = this.profile;
    if (!profile || !this.isActive) return;
    this.channel?.send('cursor:move', {
      userId: profile.userId,
      displayName: profile.displayName,
      color: profile.color,
      x,
      y,
    });
  }

  private update(patch: Partial<LiveState>): void {
    this.state = { ...this.state, ...patch };
    for (const listener of [...this.listeners]) listener(this.state);
  }
}
