import { useCallback, useEffect, useState, useSyncExternalStore } from 'react';
import { sketchLibrary } from '../../../cloud/sketchLibrary';
import { defaultStorage } from '../../shell/preferences';
import { exportSketch, type ExportFormat, type ExportPort, type ExportSource } from './exportImage';
import { pageExportPort } from './exportPort';
import {
  SaveController,
  type SaveControllerDeps,
  type SaveDocument,
  type SaveState,
} from './saveController';
import type { SaveLaunch } from './saveRules';

export interface UseSaveControllerOptions {
  launch: SaveLaunch;
  /** The open sketch's engine; null until it exists. */
  engine: (SaveDocument & ExportSource) | null;
  /** The launch's content (or reference) is in; nothing is saved before. */
  loaded: boolean;
  /** Time of the engine's last change notice; 0 while there was none. */
  dirtyStamp: number;
  /** Replacements for tests: the library's save, the preference storage, the log. */
  deps?: Partial<SaveControllerDeps>;
  exportPort?: ExportPort;
}

export interface SaveControls extends SaveState {
  setTitle(title: string): void;
  /** Saves now (the header's button); answers the sketch id, or nothing when the save failed. */
  save(): Promise<string | null>;
  /** The live session's operation: saves a new sketch first; answers its id. */
  ensureSketchId(): Promise<string | null>;
  toggleAutosave(): void;
  dismissAutosaveTip(): void;
  /** An engine change notice, for screens that do not pass `dirtyStamp`. */
  noteEdit(): void;
  exportAs(format: ExportFormat): Promise<void>;
}

function makeController(options: UseSaveControllerOptions): SaveController {
  const deps = options.deps ?? {};
  return new SaveController(options.launch, {
    saveSketch: deps.saveSketch ?? ((input) => sketchLibrary().saveSketch(input)),
    storage: deps.storage === undefined ? defaultStorage() : deps.storage,
    log: deps.log ?? ((message, error) => console.error(message, error)),
  });
}

/**
 * Saving of one open sketch. Made once per editor instance: the screen is rebuilt for another
 * launch. Leaving the screen drops pending timers, so nothing is saved on the way out.
 */
export function useSaveController(options: UseSaveControllerOptions): SaveControls {
  const { engine, loaded, dirtyStamp } = options;
  const [controller] = useState(() => makeController(options));
  const [exportPort] = useState(() => options.exportPort ?? pageExportPort());
  const state = useSyncExternalStore(controller.subscribe, controller.getSnapshot);

  useEffect(() => {
    controller.activate();
    return () => controller.dispose();
  }, [controller]);
  useEffect(() => controller.attach(engine, loaded), [controller, engine, loaded]);
  useEffect(() => {
    if (dirtyStamp > 0) controller.noteEdit();
  }, [controller, dirtyStamp]);

  const { title } = state;
  const exportAs = useCallback(
    async (format: ExportFormat) => {
      if (engine) await exportSketch(engine, title, format, exportPort);
    },
    [engine, title, exportPort],
  );
  const setTitle = useCallback((next: string) => controller.setTitle(next), [controller]);
  const save = useCallback(() => controller.save(), [controller]);
  const ensureSketchId = useCallback(() => controller.ensureSketchId(), [controller]);
  const toggleAutosave = useCallback(() => controller.toggleAutosave(), [controller]);
  const dismissAutosaveTip = useCallback(() => controller.dismissAutosaveTip(), [controller]);
  const noteEdit = useCallback(() => controller.noteEdit(), [controller]);

  return {
    ...state,
    setTitle,
    save,
    ensureSketchId,
    toggleAutosave,
    dismissAutosaveTip,
    noteEdit,
    exportAs,
  };
}
