import { afterEach, describe, expect, it, vi } from 'vitest';
import type { InboxApi, InboxRequest } from './inboxApi';
import {
  INBOX_FAILED,
  INBOX_POLL_MS,
  InboxNotifier,
  changeConcerns,
  type InboxRowChange,
  type InboxTransport,
} from './inboxNotifier';
import type { JoinAnswer } from './joinLive';

const invite: InboxRequest = {
  id: 'i1',
  kind: 'live',
  sketchTitle: 'Harbour',
  sketchThumbnail: '',
  senderLabel: 'Ada',
  sessionToken: 'cd'.repeat(16),
};
const share: InboxRequest = { ...invite, id: 'h1', kind: 'share', sessionToken: '' };

const joined: JoinAnswer = {
  sessionId: 's1',
  sketchId: 'k1',
  token: 'cd'.repeat(16),
  url: 'http://web/sketch/live/x',
  isHost: false,
  hostUserId: 'ada',
  status: 'active',
  sketch: {
    id: 'k1',
    width: 64,
    height: 48,
    title: 'Harbour',
    canvasData: null,
    canvasKey: null,
    sizeBytes: 0,
  },
};

// The realtime side the test drives: notices, row changes and the change channel coming up.
function fakeTransport() {
  const handlers = {
    notice: () => {},
    change: (() => {}) as (change: InboxRowChange) => void,
    subscribed: () => {},
  };
  const stopped = vi.fn();
  const transport: InboxTransport = {
    listen(_userId, given) {
      Object.assign(handlers, given);
      return stopped;
    },
  };
  return { transport, handlers, stopped };
}

function setUp(list: unknown[] = [invite, share], api: Partial<InboxApi> = {}) {
  const fake = fakeTransport();
  const calls = {
    list: vi.fn(async () => list as unknown),
    respondLive: vi.fn(async (): Promise<{ token?: unknown } | { error: string }> => ({})),
    respondShare: vi.fn(async (): Promise<unknown> => ({ ok: true })),
    join: vi.fn(async () => joined),
    onJoinLive: vi.fn(),
    onShareAccepted: vi.fn(),
  };
  const notifier = new InboxNotifier({
    userId: 'me',
    api: {
      list: calls.list,
      respondLive: calls.respondLive,
      respondShare: calls.respondShare,
      ...api,
    },
    transport: fake.transport,
    join: calls.join,
    onJoinLive: calls.onJoinLive,
    onShareAccepted: calls.onShareAccepted,
  });
  return { notifier, calls, ...fake };
}

async function started(list?: unknown[], api?: Partial<InboxApi>) {
  const set = setUp(list, api);
  set.notifier.start();
  await vi.waitFor(() => expect(set.notifier.snapshot.requests.length).toBeGreaterThan(0));
  return set;
}

const ids = (notifier: InboxNotifier) => notifier.snapshot.requests.map((request) => request.id);

afterEach(() => {
  vi.useRealTimers();
});

describe('which row changes refresh the inbox', () => {
  it.each([
    ['an invite to me', 'sketch_live_invites', 'INSERT', 'me', true],
    ['an invite of mine answered', 'sketch_live_invites', 'UPDATE', 'me', true],
    ['a share to me', 'sketch_shares', 'INSERT', 'me', true],
    ['a share of mine answered', 'sketch_shares', 'UPDATE', 'me', false],
    ['an invite to someone else', 'sketch_live_invites', 'INSERT', 'other', false],
    ['a share to someone else', 'sketch_shares', 'INSERT', 'other', false],
    ['another table', 'sketches', 'INSERT', 'me', false],
  ])('%s: %s', (_name, table, eventType, recipient, refreshes) => {
    const change = { table, eventType, newRow: { recipient_id: recipient } };
    expect(changeConcerns(change, 'me')).toBe(refreshes);
  });
});

describe('refreshing the inbox', () => {
  it('asks the server on start, on notices, on its own row changes, when subscribed and every 4 s', async () => {
    vi.useFakeTimers();
    const { notifier, calls, handlers, stopped } = setUp();
    notifier.start();
    expect(calls.list).toHaveBeenCalledTimes(1);
    handlers.notice();
    handlers.subscribed();
    handlers.change({
      table: 'sketch_shares',
      eventType: 'INSERT',
      newRow: { recipient_id: 'me' },
    });
    handlers.change({ table: 'sketch_shares', eventType: 'INSERT', newRow: { recipient_id: 'x' } });
    expect(calls.list).toHaveBeenCalledTimes(4);
    vi.advanceTimersByTime(INBOX_POLL_MS * 2);
    expect(calls.list).toHaveBeenCalledTimes(6);
    notifier.stop();
    expect(stopped).toHaveBeenCalled();
    vi.advanceTimersByTime(INBOX_POLL_MS * 2);
    expect(calls.list).toHaveBeenCalledTimes(6);
  });

  it.each([
    ['an error object', { error: 'Unauthorized' }],
    ['a thrown failure', new Error('offline')],
  ])('keeps what is shown after %s', async (_name, outcome) => {
    const { notifier, calls } = await started();
    calls.list.mockImplementation(async () => {
      if (outcome instanceof Error) throw outcome;
      return outcome;
    });
    await notifier.refresh();
    expect(ids(notifier)).toEqual(['i1', 'h1']);
  });

  it('leaves out malformed entries of a list', async () => {
    const { notifier } = await started([{ id: 'x', kind: 'other' }, null, 'text', share]);
    expect(ids(notifier)).toEqual(['h1']);
  });
});

describe('answering a request', () => {
  it('joins with the invite’s own token when the accept answer has none, and opens the editor', async () => {
    const { notifier, calls } = await started();
    await notifier.accept(invite);
    expect(calls.respondLive).toHaveBeenCalledWith('i1', true);
    expect(calls.join).toHaveBeenCalledWith(invite.sessionToken);
    expect(calls.onJoinLive).toHaveBeenCalledWith(
      expect.objectContaining({ sketchId: 'k1', isCollabGuest: true, liveToken: joined.token }),
    );
    expect(ids(notifier)).toEqual(['h1']);
    expect(notifier.snapshot.runningId).toBeNull();
  });

  it('joins with the token of the accept answer when it carries one', async () => {
    const { notifier, calls } = await started([invite], {
      respondLive: async () => ({ token: 'ef'.repeat(16) }),
    });
    await notifier.accept(invite);
    expect(calls.join).toHaveBeenCalledWith('ef'.repeat(16));
  });

  it.each([
    [
      'the accept answer',
      { respondLive: async () => ({ error: 'This live session has ended.' }) },
      {},
    ],
    ['the join answer', {}, { join: { error: 'Session is full.' } }],
  ])('shows the refusal of %s and keeps the invite', async (_name, api, other) => {
    const set = await started([invite], api);
    if ('join' in other) set.calls.join.mockResolvedValue(other.join as never);
    await set.notifier.accept(invite);
    expect(set.notifier.snapshot.error).toMatch(/ended|full/);
    expect(ids(set.notifier)).toEqual(['i1']);
    expect(set.calls.onJoinLive).not.toHaveBeenCalled();
  });

  it('accepts a share into the library, or shows the refusal and keeps it', async () => {
    const { notifier, calls } = await started([share, invite]);
    calls.respondShare.mockResolvedValueOnce({ error: 'Share not found.' });
    await notifier.accept(share);
    expect(notifier.snapshot.error).toBe('Share not found.');
    expect(ids(notifier)).toEqual(['h1', 'i1']);
    await notifier.accept(share);
    expect(calls.onShareAccepted).toHaveBeenCalledTimes(1);
    expect(notifier.snapshot.error).toBe('');
    // The second request is shown as soon as the first is gone.
    expect(ids(notifier)).toEqual(['i1']);
  });

  it.each([
    ['a live invite', invite, 'respondLive'],
    ['a share', share, 'respondShare'],
  ] as const)('declining %s removes it even when the server refuses', async (_n, request, call) => {
    const { notifier, calls } = await started();
    calls[call].mockResolvedValueOnce({ error: 'Invite not found.' });
    await notifier.decline(request);
    expect(calls[call]).toHaveBeenCalledWith(request.id, false);
    expect(ids(notifier)).not.toContain(request.id);
    expect(notifier.snapshot.error).toBe('');
  });

  it.each([
    ['accepting', (n: InboxNotifier) => n.accept(invite)],
    ['declining', (n: InboxNotifier) => n.decline(invite)],
  ])(
    'a thrown failure while %s shows the fixed sentence and keeps the request',
    async (_n, act) => {
      const { notifier, calls } = await started();
      calls.respondLive.mockRejectedValueOnce(new Error('socket hang up'));
      await act(notifier);
      expect(notifier.snapshot.error).toBe(INBOX_FAILED);
      expect(ids(notifier)).toContain('i1');
      expect(notifier.snapshot.runningId).toBeNull();
    },
  );
});
