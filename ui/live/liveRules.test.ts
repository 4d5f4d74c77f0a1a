import { describe, expect, it, vi } from 'vitest';
import { engineEntryPoints, registerEntryPoints } from './engineEntryPoints';
import { LiveEventRouter, liveEventGroup } from './liveEvents';
import { liveTokenFromInput } from './liveToken';
import {
  displayNameFrom,
  initialsOf,
  participantColor,
  PARTICIPANT_COLORS,
} from './participantLook';
import { orderedParticipants } from './participants';
import { CursorThrottle } from './remoteCursors';

describe('liveTokenFromInput', () => {
  it.each([
    ['https://quillmoth.app/sketch/live/ABCDEF0123', 'ABCDEF0123'],
    ['  see http://127.0.0.1:9/sketch/live/abc123?x=1 ', 'abc123'],
    ['cat', null],
    ['0123456789abcdef0123456789abcdef', '0123456789abcdef0123456789abcdef'],
    ['0123456789abcdef0123456789abcde', null],
    ['/sketch/live/', null],
  ])('%s gives %s', (input, token) => {
    expect(liveTokenFromInput(input)).toBe(token);
  });
});

describe('participant look', () => {
  it('gives every client the same colour, from a wrapping unsigned 32-bit sum', () => {
    expect(participantColor('a')).toBe('#3b82f6'); // 97 × 1 = 97 → 1
    expect(participantColor('ab')).toBe('#eab308'); // 97 + 98 × 2 = 293 → 5
    expect(participantColor('')).toBe('#f97316');
    const long = '\uffff'.repeat(1000);
    let sum = 0n;
    for (let i = 0; i < long.length; i += 1) sum += 0xffffn * BigInt(i + 1);
    expect(participantColor(long)).toBe(PARTICIPANT_COLORS[Number((sum % 2n ** 32n) % 8n)]);
  });

  it.each([
    ['Ada Lovelace', undefined, 'AL'],
    ['  ada   byron lovelace ', undefined, 'AL'],
    ['zed', undefined, 'Z'],
    ['', 'kim@example.com', 'KI'],
    ['   ', null, '?'],
  ])('initials of %j (%s) are %s', (name, email, initials) => {
    expect(initialsOf(name, email)).toBe(initials);
  });

  it('names a user by own row, account name, e-mail, or Artist', () => {
    expect(displayNameFrom({ rowDisplayName: ' Row ', fullName: 'Full' })).toBe('Row');
    expect(displayNameFrom({ rowDisplayName: ' ', fullName: ' Full ' })).toBe('Full');
    expect(displayNameFrom({ email: 'kim@example.com' })).toBe('kim');
    expect(displayNameFrom({})).toBe('Artist');
  });

  it('lists everyone else by name and this user last', () => {
    const listed = [
      { userId: 'me', displayName: 'Aaron', avatarUrl: null },
      { userId: 'u2', displayName: 'zoë', avatarUrl: null },
      { userId: 'u3', displayName: 'Émile', avatarUrl: 'https://x/a.png' },
      { userId: 'u4', displayName: 'bo', avatarUrl: null },
    ];
    const ordered = orderedParticipants(listed, 'me');
    expect(ordered.map((p) => p.displayName)).toEqual(['bo', 'Émile', 'zoë', 'Aaron']);
    expect(ordered.at(-1)).toMatchObject({ isYou: true, initials: 'A' });
    expect(ordered[1]).toMatchObject({
      avatarUrl: 'https://x/a.png',
      color: participantColor('u3'),
    });
  });
});

describe('cursor throttle', () => {
  it('sends one move 32 ms after the first, with the latest position', () => {
    vi.useFakeTimers();
    const sent: [number, number][] = [];
    const throttle = new CursorThrottle((x, y) => sent.push([x, y]));
    throttle.track(1, 1);
    vi.advanceTimersByTime(10);
    throttle.track(2, 2);
    vi.advanceTimersByTime(21);
    expect(sent).toEqual([]);
    vi.advanceTimersByTime(1);
    expect(sent).toEqual([[2, 2]]);
    throttle.track(3, 3);
    throttle.stop();
    vi.advanceTimersByTime(100);
    expect(sent).toEqual([[2, 2]]);
    vi.useRealTimers();
  });
});

describe('live event routing', () => {
  it('groups every drawing event and nothing else', () => {
    expect(
      [
        'stroke:points',
        'fill:apply',
        'text:delete',
        'shape:upsert',
        'layer:restore',
        'layer:delete:undo',
        'stroke:undo',
        'cursor:move',
        'session:end',
      ].map(liveEventGroup),
    ).toEqual(['stroke', 'fill', 'text', 'shape', 'layer', 'history', 'history', null, null]);
  });

  it('hands stroke and fill events to the engine and drops groups it cannot apply', () => {
    const engine = { applyCollabStroke: vi.fn(), applyCollabFill: vi.fn() };
    const router = new LiveEventRouter();
    const remove = registerEntryPoints((g, h) => router.register(g, h), engineEntryPoints(engine));
    const fill = {
      fillId: 'f',
      userId: 'u',
      layerId: 'l',
      x: 1,
      y: 2,
      color: [1, 2, 3],
      isBackground: false,
    };
    expect(router.route('stroke:begin', { strokeId: 's', userId: 'u' })).toBe(true);
    expect(router.route('fill:apply', fill)).toBe(true);
    expect(router.route('text:upsert', { userId: 'u' })).toBe(false);
    expect(engine.applyCollabStroke).toHaveBeenCalledWith('stroke:begin', {
      strokeId: 's',
      userId: 'u',
    });
    expect(engine.applyCollabFill).toHaveBeenCalledWith(fill);

    engine.applyCollabStroke.mockImplementationOnce(() => {
      throw new Error('refused');
    });
    expect(() => router.route('stroke:points', {})).not.toThrow();
    remove();
    expect(router.route('stroke:end', {})).toBe(false);
    expect(engineEntryPoints({})).toEqual({});
  });

  it.each([
    ['text:upsert', 'applyCollabText'],
    ['shape:delete', 'applyCollabShape'],
    ['layer:add', 'applyCollabLayer'],
    ['canvas:undo-clear', 'applyCollabHistory'],
  ] as const)('hands %s to the engine’s %s with its name and payload', (event, method) => {
    const apply = vi.fn();
    const others = vi.fn();
    const engine = {
      applyCollabText: others,
      applyCollabShape: others,
      applyCollabLayer: others,
      applyCollabHistory: others,
      [method]: apply,
    };
    const router = new LiveEventRouter();
    registerEntryPoints((g, h) => router.register(g, h), engineEntryPoints(engine));
    expect(router.route(event, { userId: 'u', layerId: 'l' })).toBe(true);
    expect(apply).toHaveBeenCalledWith(event, { userId: 'u', layerId: 'l' });
    expect(others).not.toHaveBeenCalled();
  });
});
