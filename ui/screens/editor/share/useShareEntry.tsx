import { useCallback, useState, type ReactNode } from 'react';
import { UNTITLED_SKETCH } from '../../../cloud/sketchLibrary';
import type { SketchStorage } from '../../shell/launch';
import { ShareDialog } from './ShareDialog';
import { makeStill, type StillSource } from './stillProvider';
import { pageShareOperations, type ShareOperations } from './useShareLink';

export interface ShareEntryOptions {
  title: string;
  storage: SketchStorage;
  engine: StillSource | null;
  /** The sketch's id, saving a new sketch first; null when it could not be saved. */
  ensureSketchId: () => Promise<string | null>;
  operations?: ShareOperations;
}

/** The More menu's "Share": saves a new sketch first, then opens the share dialog. */
export function useShareEntry(options: ShareEntryOptions): {
  onShare: () => void;
  dialog: ReactNode;
} {
  const { ensureSketchId, engine } = options;
  const [opened, setOpened] = useState<{ sketchId: string | null } | null>(null);
  const [operations] = useState(() => options.operations ?? pageShareOperations());
  const onShare = useCallback(() => {
    void ensureSketchId().then(
      (sketchId) => setOpened({ sketchId }),
      () => setOpened({ sketchId: null }),
    );
  }, [ensureSketchId]);
  const provideStill = useCallback(() => makeStill(engine), [engine]);
  const dialog = opened ? (
    <ShareDialog
      sketchId={opened.sketchId}
      title={options.title.trim() || UNTITLED_SKETCH}
      local={options.storage === 'computer'}
      provideStill={provideStill}
      operations={operations}
      onClose={() => setOpened(null)}
    />
  ) : null;
  return { onShare, dialog };
}
