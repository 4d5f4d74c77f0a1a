// Two live session controllers against the real backend, through the real client library.
import { describe, expect, it } from 'vitest';
import { backendForFile, signedInClient } from '../../backend/tests/client/backend';
import { createWebApi } from '../cloud/webApi';
import { liveSessionApi } from './liveApi';
import { LiveSessionController, type LiveState } from './liveSessionController';
import { initialsOf, participantColor } from './participantLook';
import { supabaseLiveTransport } from './supabaseLiveTransport';

const backend = backendForFile();

async function participant(name: string) {
  const user = await signedInClient(backend);
  const api = createWebApi({
    bases: [backend.url],
    token: async () => user.accessToken,
    fetch,
  });
  const live = liveSessionApi(api);
  const controller = (id: string | null, session: LiveState['session'] = null) => {
    const made = new LiveSessionController({
      sketchId: id,
      initialSession: session,
      saveSketch: async () => null,
      api: live,
      transport: supabaseLiveTransport(user.supabase),
    });
    made.start({
      userId: user.userId,
      displayName: name,
      avatarUrl: null,
      initials: initialsOf(name),
      color: participantColor(user.userId),
    });
    return made;
  };
  return { user, api, controller };
}

/** Resolves once the controller's state satisfies `done`. */
function until(controller: LiveSessionController, done: (c: LiveSessionController) => boolean) {
  return new Promise<void>((resolve) => {
    if (done(controller)) return resolve();
    const stop = controller.subscribe(() => {
      if (done(controller)) {
        stop();
        resolve();
      }
    });
  });
}

describe('a live session between two clients', () => {
  it('carries strokes and cursors, and the guest is out once removed', async () => {
    const hostUser = await participant('Hana Host');
    const { data } = await hostUser.user.supabase
      .from('sketches')
      .insert({ title: 'Harbour', width: 64, height: 48 })
      .select('id')
      .single();
    const host = hostUser.controller((data as { id: string }).id);
    await host.beginLiveSketch();
    expect(host.isActive).toBe(true);

    const guestUser = await participant('Gil Guest');
    const joined = (await guestUser.api.postJson<LiveState['session']>(
      '/api/desktop/live-session',
      { action: 'join', token: host.snapshot.session?.token },
    )) as NonNullable<LiveState['session']>;
    const guest = guestUser.controller(joined.sketchId, joined);
    const strokes: string[] = [];
    guest.register('stroke', (event) => strokes.push(event));

    await until(host, (c) => c.snapshot.participants.length === 2);
    await until(guest, (c) => c.friendInSessionName !== '');
    // The guest's cursor reaching the host shows the guest's channel is open.
    guest.trackCursor(1, 2);
    await until(host, (c) => c.snapshot.remoteCursors.length === 1);
    host.broadcast('stroke:begin', { strokeId: 's', userId: hostUser.user.userId });
    host.trackCursor(7, 8);
    await until(guest, (c) => c.snapshot.remoteCursors.length === 1);
    expect(guest.snapshot.remoteCursors[0]).toMatchObject({ displayName: 'Hana Host', x: 7, y: 8 });
    expect(strokes).toEqual(['stroke:begin']);

    await host.kickParticipant(guestUser.user.userId);
    await until(guest, (c) => c.snapshot.removedFromSession);
    expect(guest.isActive).toBe(false);
    await until(host, (c) => c.snapshot.participants.length === 1);

    host.dispose();
    guest.dispose();
  });
});
