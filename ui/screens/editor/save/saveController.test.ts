import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { SaveSketchInput } from '../../../cloud/sketchLibrary';
import type { PreferenceStorage } from '../../shell/preferences';
import { SaveController, type SaveDocument } from './saveController';
import { initialAutosave, type SaveLaunch } from './saveRules';

function memoryStorage(entries: Record<string, string> = {}): PreferenceStorage & {
  data: Map<string, string>;
} {
  const data = new Map(Object.entries(entries));
  return {
    data,
    getItem: (key) => data.get(key) ?? null,
    setItem: (key, value) => void data.set(key, value),
    removeItem: (key) => void data.delete(key),
  };
}

interface Pending {
  input: SaveSketchInput;
  resolve(id: string): void;
  reject(error: unknown): void;
}

/** A library whose saves finish only when the test says so, and that counts overlapping saves. */
function controlledLibrary() {
  const pending: Pending[] = [];
  let inFlight = 0;
  let mostInFlight = 0;
  const saveSketch = vi.fn(
    (input: SaveSketchInput) =>
      new Promise<{ id: string }>((resolve, reject) => {
        inFlight += 1;
        mostInFlight = Math.max(mostInFlight, inFlight);
        const done = () => (inFlight -= 1);
        pending.push({
          input,
          resolve: (id) => {
            done();
            resolve({ id });
          },
          reject: (error) => {
            done();
            reject(error);
          },
        });
      }),
  );
  return { saveSketch, pending, mostInFlight: () => mostInFlight };
}

const document: SaveDocument = {
  width: 640,
  height: 480,
  serializeDocument: () => Promise.resolve('{"__v":1,"layers":["é"]}'),
  sketchThumbnail: () => 'data:image/jpeg;base64,AA==',
};

const launchOf = (change: Partial<SaveLaunch> = {}): SaveLaunch => ({
  sketchId: 'sketch-1',
  title: 'Harbour',
  storage: 'account',
  width: 640,
  height: 480,
  ...change,
});

function setUp(change: Partial<SaveLaunch> = {}, storage = memoryStorage()) {
  const library = controlledLibrary();
  const log = vi.fn();
  const controller = new SaveController(launchOf(change), {
    saveSketch: library.saveSketch,
    storage,
    log,
  });
  controller.activate();
  controller.attach(document, true);
  return { controller, library, log, storage };
}

/** Lets promise callbacks run without moving the clock. */
const settle = () => vi.advanceTimersByTimeAsync(0);

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe('auto-save setting', () => {
  it.each([
    ['a guest, whatever is stored', { isCollabGuest: true }, { 'autosave:sketch-1': '1' }, false],
    ['a stored sketch with nothing stored', {}, {}, true],
    ['a stored sketch switched off', {}, { 'autosave:sketch-1': '0' }, false],
    ['a stored sketch switched on', {}, { 'autosave:sketch-1': '1' }, true],
    ['a stored sketch ignores the global switch', {}, { 'global:autosave': '0' }, true],
    ['a new sketch with nothing stored', { sketchId: null }, {}, true],
    [
      'a new sketch with the global switch off',
      { sketchId: null },
      { 'global:autosave': '0' },
      false,
    ],
    ['a new sketch with an odd global value', { sketchId: null }, { 'global:autosave': 'x' }, true],
  ])('%s', (_name, change, stored, expected) => {
    expect(initialAutosave(launchOf(change), memoryStorage(stored))).toBe(expected);
  });

  it('toggling stores the switch of a stored sketch and not of a new one', () => {
    const stored = setUp();
    stored.controller.toggleAutosave();
    expect(stored.storage.data.get('autosave:sketch-1')).toBe('0');
    stored.controller.toggleAutosave();
    expect(stored.storage.data.get('autosave:sketch-1')).toBe('1');

    const fresh = setUp({ sketchId: null });
    expect(fresh.controller.snapshot.autosaveTip).toBe(true);
    fresh.controller.toggleAutosave();
    expect(fresh.controller.snapshot.autosaveTip).toBe(false);
    expect([...fresh.storage.data.keys()]).toEqual([]);
  });
});

describe('the save queue', () => {
  it('runs two quick saves one after the other, never together', async () => {
    const { controller, library } = setUp();
    const first = controller.save();
    await settle();
    const second = controller.save();
    await expect(second).resolves.toBe('sketch-1');
    expect(library.saveSketch).toHaveBeenCalledTimes(1);
    expect(controller.snapshot.saving).toBe(true);

    library.pending[0]?.resolve('sketch-1');
    await expect(first).resolves.toBe('sketch-1');
    expect(controller.snapshot.saving).toBe(false);
    await vi.advanceTimersByTimeAsync(99);
    expect(library.saveSketch).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(library.saveSketch).toHaveBeenCalledTimes(2);
    library.pending[1]?.resolve('sketch-1');
    await settle();
    expect(library.mostInFlight()).toBe(1);
  });

  it('folds every request during a save into one more save', async () => {
    const { controller, library } = setUp();
    void controller.save();
    await settle();
    for (let i = 0; i < 5; i += 1) void controller.save();
    library.pending[0]?.resolve('sketch-1');
    await vi.advanceTimersByTimeAsync(100);
    expect(library.saveSketch).toHaveBeenCalledTimes(2);
    library.pending[1]?.resolve('sketch-1');
    await vi.advanceTimersByTimeAsync(1000);
    expect(library.saveSketch).toHaveBeenCalledTimes(2);
  });

  it('sends the whole document, its byte size, thumbnail, title and storage', async () => {
    const { controller, library } = setUp({ storage: 'computer', sketchId: 'local-1' });
    void controller.save();
    await settle();
    expect(library.pending[0]?.input).toEqual({
      sketchId: 'local-1',
      title: 'Harbour',
      width: 640,
      height: 480,
      canvasJson: '{"__v":1,"layers":["é"]}',
      thumbnail: 'data:image/jpeg;base64,AA==',
      sizeBytes: 25,
      storage: 'computer',
    });
  });

  it('a first save adopts the new id and stores the auto-save switch under it', async () => {
    const { controller, library, storage } = setUp({ sketchId: null });
    controller.toggleAutosave();
    const saved = controller.save();
    await settle();
    expect(library.pending[0]?.input.sketchId).toBeNull();
    library.pending[0]?.resolve('new-id');
    await expect(saved).resolves.toBe('new-id');
    expect(controller.snapshot.sketchId).toBe('new-id');
    expect(storage.data.get('autosave:new-id')).toBe('0');

    void controller.save();
    await settle();
    expect(library.pending[1]?.input.sketchId).toBe('new-id');
  });

  it('ensure-sketch-id saves a new sketch once and answers its id', async () => {
    const { controller, library } = setUp({ sketchId: null });
    void controller.save();
    const ensured = controller.ensureSketchId();
    await settle();
    library.pending[0]?.resolve('made-id');
    await expect(ensured).resolves.toBe('made-id');
    await expect(controller.ensureSketchId()).resolves.toBe('made-id');
    expect(library.saveSketch).toHaveBeenCalledTimes(1);
  });
});

describe('status', () => {
  it('shows saved for 2000 ms, then idle', async () => {
    const { controller, library } = setUp();
    void controller.save();
    await settle();
    library.pending[0]?.resolve('sketch-1');
    await settle();
    expect(controller.snapshot.status).toBe('saved');
    await vi.advanceTimersByTimeAsync(1999);
    expect(controller.snapshot.status).toBe('saved');
    await vi.advanceTimersByTimeAsync(1);
    expect(controller.snapshot.status).toBe('idle');
  });

  it.each([
    ['an error with a message', new Error('permission denied'), 'permission denied'],
    ['an error without a message', new Error(''), 'Could not save sketch.'],
    ['a command error text', 'No space left on device', 'No space left on device'],
    ['a backend error object', { message: 'JWT expired' }, 'JWT expired'],
    ['nothing useful', undefined, 'Could not save sketch.'],
  ])('a failed save with %s shows the error and logs it', async (_name, error, text) => {
    const { controller, library, log } = setUp();
    const saved = controller.save();
    await settle();
    library.pending[0]?.reject(error);
    await expect(saved).resolves.toBeNull();
    expect(controller.snapshot).toMatchObject({ status: 'error', errorText: text, saving: false });
    expect(log).toHaveBeenCalledWith('Save failed', error);

    void controller.save();
    expect(controller.snapshot).toMatchObject({ status: 'idle', errorText: '', saving: true });
  });

  it('a document that cannot be written out is not sent', async () => {
    const { controller, library } = setUp();
    controller.attach(
      { ...document, serializeDocument: () => Promise.reject(new Error('toBlob failed')) },
      true,
    );
    await expect(controller.save()).resolves.toBeNull();
    expect(library.saveSketch).not.toHaveBeenCalled();
    expect(controller.snapshot.errorText).toBe('toBlob failed');
  });
});

describe('when saves happen', () => {
  it('saves 500 ms after the last edit while auto-save is on', async () => {
    const { controller, library } = setUp();
    controller.noteEdit();
    await vi.advanceTimersByTimeAsync(300);
    controller.noteEdit();
    await vi.advanceTimersByTimeAsync(499);
    expect(library.saveSketch).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(library.saveSketch).toHaveBeenCalledTimes(1);
  });

  it('does not save edits with auto-save off; turning it on after edits saves 500 ms later', async () => {
    const { controller, library } = setUp();
    controller.toggleAutosave();
    controller.noteEdit();
    await vi.advanceTimersByTimeAsync(2000);
    expect(library.saveSketch).not.toHaveBeenCalled();
    controller.toggleAutosave();
    await vi.advanceTimersByTimeAsync(500);
    expect(library.saveSketch).toHaveBeenCalledTimes(1);
  });

  it('turning auto-save off drops a pending edit save', async () => {
    const { controller, library } = setUp();
    controller.noteEdit();
    controller.toggleAutosave();
    await vi.advanceTimersByTimeAsync(2000);
    expect(library.saveSketch).not.toHaveBeenCalled();
  });

  it('saves a stored sketch 800 ms after the last title change', async () => {
    const { controller, library } = setUp();
    controller.setTitle('Harbour a');
    await vi.advanceTimersByTimeAsync(500);
    controller.setTitle('Harbour at');
    await vi.advanceTimersByTimeAsync(799);
    expect(library.saveSketch).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(library.pending[0]?.input.title).toBe('Harbour at');
  });

  it.each([
    ['a new sketch', { sketchId: null }],
    ['a guest', { isCollabGuest: true }],
  ])('a title change of %s saves nothing', async (_name, change) => {
    const { controller, library } = setUp(change);
    controller.setTitle('Elsewhere');
    await vi.advanceTimersByTimeAsync(5000);
    expect(library.saveSketch).not.toHaveBeenCalled();
  });

  it('typing the stored title back drops the pending title save', async () => {
    const { controller, library } = setUp();
    controller.setTitle('Harbou');
    controller.setTitle('Harbour');
    await vi.advanceTimersByTimeAsync(5000);
    expect(library.saveSketch).not.toHaveBeenCalled();
  });

  it('a guest never saves and shows auto-save off', async () => {
    const { controller, library } = setUp({ isCollabGuest: true });
    expect(controller.snapshot.autosave).toBe(false);
    controller.toggleAutosave();
    controller.noteEdit();
    await expect(controller.save()).resolves.toBe('sketch-1');
    await vi.advanceTimersByTimeAsync(5000);
    expect(controller.snapshot.autosave).toBe(false);
    expect(library.saveSketch).not.toHaveBeenCalled();
  });

  it('saves nothing before the content is in, then runs the asked-for save', async () => {
    const { controller, library } = setUp();
    controller.attach(document, false);
    controller.noteEdit();
    controller.setTitle('Renamed early');
    await vi.advanceTimersByTimeAsync(5000);
    expect(library.saveSketch).not.toHaveBeenCalled();
    controller.attach(document, true);
    await settle();
    expect(library.saveSketch).toHaveBeenCalledTimes(1);
    expect(library.pending[0]?.input.title).toBe('Renamed early');
  });
});

describe('unsaved changes', () => {
  it('stay marked until a save that started after the last one succeeds', async () => {
    const { controller, library } = setUp();
    expect(controller.snapshot.unsaved).toBe(false);
    controller.noteEdit();
    expect(controller.snapshot.unsaved).toBe(true);
    await vi.advanceTimersByTimeAsync(500);
    controller.noteEdit();
    library.pending[0]?.resolve('sketch-1');
    await settle();
    expect(controller.snapshot).toMatchObject({ status: 'saved', unsaved: true });
    await vi.advanceTimersByTimeAsync(500);
    library.pending[1]?.reject(new Error('offline'));
    await settle();
    expect(controller.snapshot.unsaved).toBe(true);
    void controller.save();
    await settle();
    library.pending[2]?.resolve('sketch-1');
    await settle();
    expect(controller.snapshot.unsaved).toBe(false);
  });
});

describe('leaving the editor', () => {
  it('drops pending edit, title and extra saves', async () => {
    const { controller, library } = setUp();
    void controller.save();
    await settle();
    void controller.save();
    controller.noteEdit();
    controller.setTitle('Gone');
    controller.dispose();
    library.pending[0]?.resolve('sketch-1');
    await vi.advanceTimersByTimeAsync(10_000);
    expect(library.saveSketch).toHaveBeenCalledTimes(1);
    await expect(controller.save()).resolves.toBe('sketch-1');
    expect(library.saveSketch).toHaveBeenCalledTimes(1);
  });
});
