/**
 * The editor's saving: one save at a time, requests during a save folded into one more save, the
 * title and edit debounces, the auto-save switch and the status shown in the header.
 */
import type { SaveSketchInput } from '../../../cloud/sketchLibrary';
import { writeSketchAutosave, type PreferenceStorage } from '../../shell/preferences';
import {
  EDIT_SAVE_DELAY_MS,
  initialAutosave,
  initialTitle,
  isGuest,
  SAVE_AGAIN_DELAY_MS,
  SAVE_FAILED_LOG,
  SAVED_STATUS_MS,
  saveErrorText,
  showsAutosaveTip,
  TITLE_SAVE_DELAY_MS,
  titleChangeSaves,
  utf8Length,
  type SaveLaunch,
  type SaveStatus,
} from './saveRules';

/** The open document as a save reads it (the engine satisfies this). */
export interface SaveDocument {
  readonly width: number;
  readonly height: number;
  serializeDocument(): Promise<string>;
  /** The save thumbnail as a JPEG data URL. */
  sketchThumbnail(): string;
}

export interface SaveControllerDeps {
  saveSketch(input: SaveSketchInput): Promise<{ id: string }>;
  storage: PreferenceStorage | null;
  log(message: string, error: unknown): void;
}

export interface SaveState {
  readonly title: string;
  readonly sketchId: string | null;
  readonly autosave: boolean;
  readonly autosaveTip: boolean;
  readonly saving: boolean;
  readonly status: SaveStatus;
  readonly errorText: string;
  /** An edit or title change is not yet in a successful save. */
  readonly unsaved: boolean;
}

type Listener = () => void;
type TimerName = 'title' | 'edit' | 'status' | 'again';

export class SaveController {
  private state: SaveState;
  private readonly listeners = new Set<Listener>();
  private readonly timers = new Map<TimerName, ReturnType<typeof setTimeout>>();
  private document: SaveDocument | null = null;
  private loaded = false;
  private again = false;
  private edited = false;
  private storedTitle: string;
  private disposed = false;
  private running: Promise<string | null> | null = null;
  /** Counts edits and title changes, so a save knows whether it took in the latest one. */
  private changes = 0;

  constructor(
    private readonly launch: SaveLaunch,
    private readonly deps: SaveControllerDeps,
  ) {
    this.storedTitle = launch.title;
    this.state = {
      title: initialTitle(launch),
      sketchId: launch.sketchId,
      autosave: initialAutosave(launch, deps.storage),
      autosaveTip: showsAutosaveTip(launch),
      saving: false,
      status: 'idle',
      errorText: '',
      unsaved: false,
    };
  }

  get snapshot(): SaveState {
    return this.state;
  }

  readonly subscribe = (listener: Listener): (() => void) => {
    this.listeners.add(listener);
    return () => {
      this.listeners.delete(listener);
    };
  };

  readonly getSnapshot = (): SaveState => this.state;

  /** The editor is shown: saves may run (again, after a `dispose` of a remounted view). */
  activate(): void {
    this.disposed = false;
  }

  /**
   * The document to save, and whether its stored content is in. Until then nothing is saved, so
   * that a half-opened sketch can never replace the stored one.
   */
  attach(document: SaveDocument | null, loaded: boolean): void {
    this.document = document;
    this.loaded = loaded && document !== null;
    if (this.loaded && this.again && !this.state.saving) {
      // A save asked for while the content was still coming in.
      this.again = false;
      void this.save();
    }
  }

  /** Every keystroke of the title; saves 800 ms after the last one once the sketch is stored. */
  setTitle(title: string): void {
    if (this.disposed || title === this.state.title) return;
    this.changes += 1;
    this.update({ title, unsaved: true });
    this.clearTimer('title');
    const due = titleChangeSaves({
      sketchId: this.state.sketchId,
      guest: isGuest(this.launch),
      title,
      storedTitle: this.storedTitle,
    });
    if (due) this.startTimer('title', TITLE_SAVE_DELAY_MS, () => void this.save());
  }

  /** The engine reported a change: with auto-save on, save 500 ms after the last one. */
  noteEdit(): void {
    if (this.disposed || !this.loaded) return;
    this.edited = true;
    this.changes += 1;
    if (!this.state.unsaved) this.update({ unsaved: true });
    this.scheduleEditSave();
  }

  toggleAutosave(): void {
    if (this.disposed || isGuest(this.launch)) return;
    const autosave = !this.state.autosave;
    this.update({ autosave, autosaveTip: false });
    if (this.state.sketchId !== null) {
      writeSketchAutosave(this.state.sketchId, autosave, this.deps.storage);
    }
    if (autosave) {
      if (this.edited) this.scheduleEditSave();
    } else {
      this.clearTimer('edit');
    }
  }

  dismissAutosaveTip(): void {
    if (!this.disposed) this.update({ autosaveTip: false });
  }

  /** Saves and answers the sketch id (the new one after a first save); nothing when it failed. */
  async save(): Promise<string | null> {
    const { sketchId } = this.state;
    if (this.disposed || isGuest(this.launch)) return sketchId;
    if (this.state.saving) {
      this.again = true;
      return sketchId;
    }
    const document = this.document;
    if (!document || !this.loaded) {
      // Saved as soon as the content is in (see `attach`).
      this.again = true;
      return sketchId;
    }
    this.clearTimer('status');
    this.update({ saving: true, status: 'idle', errorText: '' });
    this.running = this.run(document, sketchId);
    return this.running;
  }

  /**
   * Gives a new sketch its id by saving it first (or by waiting for its first save); answers the
   * id, or nothing when that failed.
   */
  async ensureSketchId(): Promise<string | null> {
    if (this.state.sketchId !== null) return this.state.sketchId;
    if (this.running) await this.running;
    return this.state.sketchId ?? (await this.save());
  }

  /** Leaving the editor: timers are dropped and nothing more is saved. */
  dispose(): void {
    this.disposed = true;
    this.again = false;
    for (const timer of this.timers.values()) clearTimeout(timer);
    this.timers.clear();
  }

  private async run(document: SaveDocument, sketchId: string | null): Promise<string | null> {
    try {
      return await this.store(document, sketchId);
    } catch (error) {
      this.deps.log(SAVE_FAILED_LOG, error);
      if (!this.disposed) this.update({ status: 'error', errorText: saveErrorText(error) });
      return null;
    } finally {
      this.running = null;
      this.finish();
    }
  }

  private async store(document: SaveDocument, sketchId: string | null): Promise<string> {
    const title = this.state.title;
    const changes = this.changes;
    const canvasJson = await document.serializeDocument();
    const { id } = await this.deps.saveSketch({
      sketchId,
      title,
      width: document.width,
      height: document.height,
      canvasJson,
      thumbnail: document.sketchThumbnail(),
      sizeBytes: utf8Length(canvasJson),
      storage: this.launch.storage,
    });
    this.storedTitle = title;
    if (this.disposed) return id;
    if (sketchId === null) {
      writeSketchAutosave(id, this.state.autosave, this.deps.storage);
      this.update({ sketchId: id });
    }
    this.update({ status: 'saved', unsaved: this.changes !== changes });
    this.startTimer('status', SAVED_STATUS_MS, () => this.update({ status: 'idle' }));
    return id;
  }

  private finish(): void {
    if (this.disposed) return;
    this.update({ saving: false });
    if (!this.again) return;
    this.again = false;
    this.startTimer('again', SAVE_AGAIN_DELAY_MS, () => void this.save());
  }

  private scheduleEditSave(): void {
    this.clearTimer('edit');
    if (!this.state.autosave) return;
    this.startTimer('edit', EDIT_SAVE_DELAY_MS, () => void this.save());
  }

  private startTimer(name: TimerName, delay: number, run: () => void): void {
    this.clearTimer(name);
    this.timers.set(
      name,
      setTimeout(() => {
        this.timers.delete(name);
        if (!this.disposed) run();
      }, delay),
    );
  }

  private clearTimer(name: TimerName): void {
    const timer = this.timers.get(name);
    if (timer !== undefined) clearTimeout(timer);
    this.timers.delete(name);
  }

  private update(change: Partial<SaveState>): void {
    this.state = { ...this.state, ...change };
    for (const listener of this.listeners) listener();
  }
}
