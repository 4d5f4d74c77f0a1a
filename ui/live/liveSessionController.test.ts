import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { LiveSessionApi, LiveSessionRecord } from './liveApi';
import {
  LiveSessionController,
  SAVE_BEFORE_LIVE,
  type LocalProfile,
} from './liveSessionController';
import type { LiveTransport, PresenceState, SessionChannel } from './liveTransport';
import type { ListedParticipant } from './participants';

// A session channel the test drives: what arrives is pushed in, what is sent is kept.
class FakeChannel implements SessionChannel {
  sent: [string, Record<string, unknown>][] = [];
  presence: PresenceState = {};
  removed = false;
  private broadcastHandler: (event: string, payload: Record<string, unknown>) => void = () => {};
  private presenceHandler: (kind: 'sync' | 'join' | 'leave', key: string | null) => void = () => {};
  private subscribed: () => void = () => {};
  onBroadcast(handler: typeof this.broadcastHandler) {
    this.broadcastHandler = handler;
  }
  onPresence(handler: typeof this.presenceHandler) {
    this.presenceHandler = handler;
  }
  presenceState() {
    return this.presence;
  }
  subscribe(onSubscribed: () => void) {
    this.subscribed = onSubscribed;
  }
  track() {}
  send(event: string, payload: Record<string, unknown>) {
    this.sent.push([event, payload]);
  }
  remove() {
    this.removed = true;
  }
  arrive(event: string, payload: Record<string, unknown>) {
    this.broadcastHandler(event, payload);
  }
  presenceEvent(kind: 'sync' | 'join' | 'leave', key: string | null, state: PresenceState) {
    this.presence = state;
    this.presenceHandler(kind, key);
  }
  open() {
    this.subscribed();
  }
}

const guestSession: LiveSessionRecord = {
  sessionId: 's1',
  sketchId: 'k1',
  token: 'ab'.repeat(16),
  url: 'http://web/sketch/live/' + 'ab'.repeat(16),
  isHost: false,
  hostUserId: 'host',
  status: 'active',
};
const me: LocalProfile = {
  userId: 'me',
  displayName: 'Me',
  avatarUrl: null,
  initials: 'M',
  color: '#000000',
};
const listed = (...ids: string[]): ListedParticipant[] =>
  ids.map((id) => ({ userId: id, displayName: id, avatarUrl: null }));

function joinAnswer(content: string | null) {
  return {
    ...guestSession,
    sketch: {
      id: 'k1',
      width: 8,
      height: 8,
      title: 'T',
      canvasData: content,
      canvasKey: null,
      sizeBytes: 0,
    },
  };
}

function setUp(
  session: LiveSessionRecord | null = guestSession,
  sketchId: string | null = 'k1',
  liveToken: string | null = null,
) {
  const channel = new FakeChannel();
  let onStatus: (status: string) => void = () => {};
  let rowStatus = 'active';
  let members = listed('host', 'me');
  const api = {
    createOrGet: vi.fn(async () => ({ ...guestSession, isHost: true, hostUserId: 'me' })),
    join: vi.fn(async (): Promise<ReturnType<typeof joinAnswer> | { error: string }> =>
      joinAnswer('{"saved":1}'),
    ),
    leave: vi.fn(async () => ({ ok: true })),
    end: vi.fn(async () => undefined),
    invite: vi.fn(async () => ({ recipientId: 'r' })),
    participants: vi.fn(async () => ({ participants: members })),
    touch: vi.fn(async () => ({})),
    kick: vi.fn(async () => ({ ok: true })),
  } satisfies LiveSessionApi;
  const transport: LiveTransport = {
    sessionChannel: () => channel,
    watchParticipants: () => () => {},
    watchStatus: (_id, status) => {
      onStatus = status;
      return () => {};
    },
    readStatus: async () => rowStatus,
    notifyInbox: vi.fn(),
  };
  const controller = new LiveSessionController({
    sketchId,
    initialSession: session,
    liveToken,
    saveSketch: async () => null,
    api,
    transport,
  });
  return {
    controller,
    channel,
    api,
    transport,
    setMembers: (ids: string[]) => (members = listed(...ids)),
    setRowStatus: (status: string) => (rowStatus = status),
    reportStatus: (status: string) => onStatus(status),
  };
}

async function settle() {
  await vi.advanceTimersByTimeAsync(0);
}

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  vi.useRealTimers();
});

describe('a guest', () => {
  const endings: [string, (t: ReturnType<typeof setUp>) => void | Promise<void>][] = [
    ['the host leaves presence', (t) => t.channel.presenceEvent('leave', 'host', {})],
    ['the host ends the session', (t) => t.channel.arrive('session:end', { hostUserId: 'host' })],
    ['the session row turns ended', (t) => t.reportStatus('ended')],
    [
      'the status read finds it ended',
      async (t) => {
        t.setRowStatus('ended');
        await vi.advanceTimersByTimeAsync(5_000);
      },
    ],
    [
      'the host removes this user',
      (t) => t.channel.arrive('session:kick', { hostUserId: 'host', kickedUserId: 'me' }),
    ],
    [
      'the list no longer holds this user',
      async (t) => {
        t.setMembers(['host']);
        await vi.advanceTimersByTimeAsync(5_000);
      },
    ],
    [
      'the list answers Not a participant.',
      async (t) => {
        t.api.participants.mockResolvedValue({ error: 'Not a participant.' } as never);
        await vi.advanceTimersByTimeAsync(5_000);
      },
    ],
    [
      'the host is missing from presence once this user was listed',
      (t) => t.channel.presenceEvent('sync', null, { other: [{ userId: 'other' }] }),
    ],
    ['this user leaves', (t) => t.controller.leaveSession()],
  ];

  it.each(endings)('is out of the session when %s', async (_name, end) => {
    const t = setUp();
    t.controller.start(me);
    t.channel.open();
    await settle();
    expect(t.controller.isActive).toBe(true);
    expect(t.controller.snapshot.participants.map((p) => p.id)).toEqual(['host', 'me']);
    await end(t);
    await settle();
    expect(t.controller.snapshot.removedFromSession).toBe(true);
    expect(t.controller.snapshot.session?.status).toBe('ended');
    expect(t.controller.snapshot.participants).toEqual([]);
    expect(t.controller.isActive).toBe(false);
  });

  it('stays in when a leave fails or another user is removed', async () => {
    const t = setUp();
    t.controller.start(me);
    await settle();
    t.api.leave.mockResolvedValueOnce({ error: 'Nope' } as never);
    await t.controller.leaveSession();
    t.channel.arrive('session:kick', { hostUserId: 'host', kickedUserId: 'other' });
    t.channel.presenceEvent('leave', 'other', { host: [{ userId: 'host' }] });
    await settle();
    expect(t.controller.isActive).toBe(true);
  });

  it('drops a participant answer that arrives after the session changed', async () => {
    const t = setUp(null);
    t.controller.start(me);
    let answer: (value: { participants: ListedParticipant[] }) => void = () => {};
    t.api.participants.mockImplementation(() => new Promise((resolve) => (answer = resolve)));
    await t.controller.beginLiveSketch();
    const first = answer;
    t.api.createOrGet.mockResolvedValueOnce({ ...guestSession, sessionId: 's2', isHost: true });
    t.controller.endSession(false);
    await t.controller.beginLiveSketch();
    first({ participants: listed('stale') });
    await settle();
    expect(t.controller.snapshot.session?.sessionId).toBe('s2');
    expect(t.controller.snapshot.participants).toEqual([]);
  });
});

describe('the host', () => {
  it('ends the session once for everyone and asks the server anew on the next start', async () => {
    const t = setUp(null);
    t.controller.start(me);
    await t.controller.beginLiveSketch();
    expect(t.controller.isHost).toBe(true);
    expect(t.controller.isActive).toBe(true);
    t.channel.arrive('session:end', { hostUserId: 'x' });
    expect(t.controller.isActive).toBe(true);

    t.controller.endSession(false);
    t.controller.pageHidden();
    expect(t.channel.sent.filter(([event]) => event === 'session:end')).toEqual([
      ['session:end', { hostUserId: 'me' }],
    ]);
    expect(t.api.end).toHaveBeenCalledTimes(1);
    expect(t.api.end).toHaveBeenCalledWith('s1', false);
    expect(t.controller.isActive).toBe(false);

    await t.controller.beginLiveSketch();
    expect(t.api.createOrGet).toHaveBeenCalledTimes(2);
    expect(t.controller.isActive).toBe(true);
  });

  it('ends with a keep-alive request when the editor closes', async () => {
    const t = setUp(null);
    t.controller.start(me);
    await t.controller.beginLiveSketch();
    t.controller.dispose();
    expect(t.api.end).toHaveBeenCalledWith('s1', true);
    expect(t.channel.removed).toBe(true);
  });

  it('needs a saved sketch to start', async () => {
    const t = setUp(null, null);
    t.controller.start(me);
    await t.controller.beginLiveSketch();
    expect(t.controller.snapshot).toMatchObject({
      startError: SAVE_BEFORE_LIVE,
      isStarting: false,
      inviteOpen: true,
    });
    expect(t.api.createOrGet).not.toHaveBeenCalled();
  });

  it('removes a participant, tells the others and invites with an inbox notice', async () => {
    const t = setUp(null);
    t.setMembers(['me', 'g1', 'g2']);
    t.controller.start(me);
    await t.controller.beginLiveSketch();
    await settle();
    t.setMembers(['me', 'g2']);
    await t.controller.kickParticipant('g1');
    expect(t.channel.sent).toContainEqual([
      'session:kick',
      { hostUserId: 'me', kickedUserId: 'g1' },
    ]);
    expect(t.controller.snapshot.participants.map((p) => p.id)).toEqual(['g2', 'me']);
    expect(t.controller.snapshot.kickingParticipantId).toBeNull();

    await t.controller.sendInvite('x@example.com');
    expect(t.transport.notifyInbox).toHaveBeenCalledWith('r');
    expect(t.controller.snapshot.inviteStatus).toBe('sent');
    t.api.invite.mockResolvedValueOnce({
      error: 'No Quillmoth account uses that e-mail address.',
    } as never);
    await t.controller.sendInvite('y@example.com');
    expect(t.controller.snapshot).toMatchObject({
      inviteStatus: 'error',
      inviteError: 'No Quillmoth account uses that e-mail address.',
    });
  });
});

describe('remote cursors', () => {
  it("follow cursor moves, send this user's moves throttled, and expire after 5 s", async () => {
    const t = setUp();
    t.controller.start(me);
    t.channel.arrive('cursor:move', {
      userId: 'host',
      displayName: 'Hosta',
      color: '#111111',
      x: 3,
      y: 4,
    });
    t.channel.arrive('cursor:move', { userId: 'me', x: 9, y: 9 });
    expect(t.controller.snapshot.remoteCursors).toEqual([
      { userId: 'host', displayName: 'Hosta', color: '#111111', x: 3, y: 4 },
    ]);
    t.controller.trackCursor(1, 1);
    await vi.advanceTimersByTimeAsync(10);
    t.controller.trackCursor(5, 6);
    await vi.advanceTimersByTimeAsync(30);
    expect(t.channel.sent.filter(([e]) => e === 'cursor:move')).toEqual([
      ['cursor:move', { userId: 'me', displayName: 'Me', color: '#000000', x: 5, y: 6 }],
    ]);

    await vi.advanceTimersByTimeAsync(4_900);
    expect(t.controller.snapshot.remoteCursors).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(2_000);
    expect(t.controller.snapshot.remoteCursors).toEqual([]);
  });
});

describe('catching up after the channel was lost', () => {
  it.each([
    ['a guest', guestSession, true],
    ['the host', { ...guestSession, isHost: true, hostUserId: 'me' }, false],
  ])(
    '%s that joins the channel again is told it may have missed events: %s',
    async (_n, session, missed) => {
      const t = setUp(session);
      t.controller.start(me);
      t.channel.open();
      await settle();
      expect(t.controller.snapshot.missedEvents).toBe(false);
      t.channel.open();
      await settle();
      expect(t.controller.snapshot.missedEvents).toBe(missed);
    },
  );

  it('puts the saved sketch in place and clears the notice; a refused join keeps it', async () => {
    const t = setUp();
    const loaded: string[] = [];
    t.controller.registerCatchUp(async (content) => {
      loaded.push(content);
    });
    t.controller.start(me);
    t.channel.open();
    t.channel.open();
    t.api.join.mockResolvedValueOnce({ error: 'This live session has ended.' });
    await t.controller.catchUp();
    expect(loaded).toEqual([]);
    expect(t.controller.snapshot.missedEvents).toBe(true);
    await t.controller.catchUp();
    expect(t.api.join).toHaveBeenCalledWith(guestSession.token);
    expect(loaded).toEqual(['{"saved":1}']);
    expect(t.controller.snapshot.missedEvents).toBe(false);
  });
});

describe('a launch that carries only a token', () => {
  it('joins by it once the profile is known, opens the channel and loads the sketch', async () => {
    const t = setUp(null, 'k1', guestSession.token);
    const loaded: string[] = [];
    expect(t.api.join).not.toHaveBeenCalled();
    t.controller.start(me);
    await settle();
    expect(t.api.join).toHaveBeenCalledWith(guestSession.token);
    expect(t.controller.isActive).toBe(true);
    expect(t.controller.snapshot.session?.sessionId).toBe('s1');
    // The editor's document comes after the join: the sketch is put in place once it can be.
    t.controller.registerCatchUp(async (content) => {
      loaded.push(content);
    });
    await settle();
    expect(loaded).toEqual(['{"saved":1}']);
    expect(t.controller.snapshot.missedEvents).toBe(false);
  });

  it('is over at once when the token is refused', async () => {
    const t = setUp(null, 'k1', guestSession.token);
    t.api.join.mockResolvedValueOnce({ error: 'This live session has ended.' });
    t.controller.start(me);
    await settle();
    expect(t.controller.snapshot.removedFromSession).toBe(true);
    expect(t.controller.isActive).toBe(false);
  });
});
