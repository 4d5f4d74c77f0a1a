import { afterEach, describe, expect, it } from 'vitest';
import {
  deleteLocalSketches,
  isDesktopHost,
  listen,
  listLocalSketches,
  loadOauthPkce,
  LOCAL_SKETCHES_DESKTOP_ONLY,
  readLocalSketch,
  renameLocalSketch,
  saveFile,
  windowAction,
  writeLocalSketch,
  type HostEvent,
  type HostInternals,
  type LocalSketchFile,
} from './index';

interface Call {
  name: string;
  args: Record<string, unknown> | undefined;
}

/** A stand-in for what the desktop host injects: answers from a table, records every call. */
function installHost(
  answers: Record<string, (args: Record<string, unknown> | undefined) => unknown>,
) {
  const calls: Call[] = [];
  const listeners = new Map<string, ((event: HostEvent) => void)[]>();
  const internals: HostInternals = {
    invoke(name, args) {
      calls.push({ name, args });
      const answer = answers[name];
      if (!answer) return Promise.reject(`command ${name} not found`);
      try {
        return Promise.resolve(answer(args));
      } catch (error) {
        return Promise.reject(error);
      }
    },
    listen(event, callback) {
      listeners.set(event, [...(listeners.get(event) ?? []), callback]);
      return () =>
        listeners.set(
          event,
          (listeners.get(event) ?? []).filter((c) => c !== callback),
        );
    },
    dispatch(event, payload) {
      for (const callback of listeners.get(event) ?? []) callback({ event, payload });
    },
  };
  Object.assign(globalThis, { __QUILLMOTH_HOST__: true, __QUILLMOTH_INTERNALS__: internals });
  return { calls, internals };
}

afterEach(() => {
  const globals = globalThis as Record<string, unknown>;
  delete globals.__QUILLMOTH_HOST__;
  delete globals.__QUILLMOTH_INTERNALS__;
});

const sketch: LocalSketchFile = {
  id: 'local-a',
  title: 'T',
  width: 1,
  height: 2,
  updated_at: '2024-05-01T00:00:00.000Z',
  size_bytes: 3,
  thumbnail: null,
  canvas_data: '{}',
};

describe('without the desktop host', () => {
  it('answers the documented stand-in results without invoking', async () => {
    expect(isDesktopHost()).toBe(false);
    expect(await listLocalSketches()).toEqual([]);
    expect(await readLocalSketch('local-a')).toBeNull();
    await expect(writeLocalSketch(sketch)).rejects.toThrow(LOCAL_SKETCHES_DESKTOP_ONLY);
    await expect(renameLocalSketch('local-a', 't', 'u')).resolves.toBeUndefined();
    expect(await deleteLocalSketches(['local-a'])).toBe(0);
    await expect(windowAction('close')).resolves.toBeUndefined();
    // Calls whose callers handle the failure themselves do fail.
    await expect(loadOauthPkce()).rejects.toBeTypeOf('string');
    await expect(saveFile('/x.png', new Uint8Array([1]))).rejects.toBeTypeOf('string');
  });

  it('delivers no events', () => {
    const unlisten = listen('oauth-callback', () => {
      throw new Error('never called');
    });
    unlisten();
  });
});

describe('inside the desktop host', () => {
  it('sends camelCase argument keys and record fields as they are', async () => {
    const { calls } = installHost({
      write_local_sketch: (args) => (args?.sketch as LocalSketchFile).id,
      rename_local_sketch: () => null,
      save_file: () => null,
    });
    expect(await writeLocalSketch(sketch)).toBe('local-a');
    await renameLocalSketch('local-a', 'New', '2025-01-01T00:00:00.000Z');
    await saveFile('/x.png', new Uint8Array([0, 255]));
    expect(calls).toEqual([
      { name: 'write_local_sketch', args: { sketch } },
      {
        name: 'rename_local_sketch',
        args: { id: 'local-a', title: 'New', updatedAt: '2025-01-01T00:00:00.000Z' },
      },
      { name: 'save_file', args: { path: '/x.png', data: [0, 255] } },
    ]);
  });

  it('rejects with the host error text', async () => {
    installHost({});
    await expect(readLocalSketch('bad id')).rejects.toBe('command read_local_sketch not found');
  });

  it('runs title-bar actions through the window commands only, never the shell window calls', async () => {
    const { calls } = installHost({
      desktop_window_minimize: () => null,
      desktop_window_toggle_fullscreen: () => {
        throw 'not allowed';
      },
      'shell:window.start_dragging': () => null,
    });
    await windowAction('minimize');
    await expect(windowAction('toggle_fullscreen')).resolves.toBeUndefined();
    await windowAction('start_dragging');
    expect(calls.map((call) => call.name)).toEqual([
      'desktop_window_minimize',
      'desktop_window_toggle_fullscreen',
      'shell:window.start_dragging',
    ]);
  });

  it('hands event payloads to listeners until they stop listening', () => {
    const { internals } = installHost({});
    const seen: string[] = [];
    const unlisten = listen<string>('oauth-callback', (url) => seen.push(url));
    internals.dispatch('oauth-callback', 'http://127.0.0.1:19847/callback?code=1');
    unlisten();
    internals.dispatch('oauth-callback', 'http://127.0.0.1:19847/callback?code=2');
    expect(seen).toEqual(['http://127.0.0.1:19847/callback?code=1']);
  });
});
