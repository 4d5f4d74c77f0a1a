// One document engine on the editor's display canvas for as long as the screen shows the sketch.
import { useCallback, useEffect, useRef, useState } from 'react';
import { browserTiming, createSketchEngine, sharedCore, type SketchEngine } from '../../../engine';
import { tracedTiming, type FrameTrace } from '../view';
import { readStabilize } from '../../shell/preferences';
import { EMPTY_ENGINE_VIEW, readEngineView, type EditorEngineView } from './engineView';

export interface EditorEngineState {
  engine: SketchEngine | null;
  view: EditorEngineView;
  /** Why the engine could not start (too large, no WebGL2), or null. */
  error: string | null;
  /** Reads the snapshot again, for changes the engine sends no notice about. */
  refresh(): void;
}

const messageOf = (error: unknown): string =>
  error instanceof Error && error.message ? error.message : 'Could not start the canvas.';

/**
 * Makes the engine once the canvas is in the document and the core is loaded, attaches the
 * notices (the snapshot is read again once per batch of them), applies the stored stabilise
 * amount, and destroys the engine when the canvas or size changes or the screen goes away. A
 * frame trace, when given, measures the engine's tasks and reads its compositor's costs.
 */
export function useEditorEngine(
  canvas: HTMLCanvasElement | null,
  width: number,
  height: number,
  trace: FrameTrace | null = null,
): EditorEngineState {
  const [engine, setEngine] = useState<SketchEngine | null>(null);
  const [view, setView] = useState<EditorEngineView>(EMPTY_ENGINE_VIEW);
  const [error, setError] = useState<string | null>(null);
  const engineRef = useRef<SketchEngine | null>(null);
  const dirtyStamp = useRef(0);
  const readPending = useRef(false);

  const readNow = useCallback(() => {
    readPending.current = false;
    const current = engineRef.current;
    if (current && !current.destroyed) setView(readEngineView(current, dirtyStamp.current));
  }, []);

  // Notices often come in bursts (a stroke end changes layers and history); one read serves all.
  const scheduleRead = useCallback(() => {
    if (readPending.current) return;
    readPending.current = true;
    queueMicrotask(readNow);
  }, [readNow]);

  useEffect(() => {
    if (!canvas) return undefined;
    let cancelled = false;
    let made: SketchEngine | null = null;
    void sharedCore()
      .then((core) => {
        if (cancelled) return;
        made = createSketchEngine(core, {
          canvas,
          width,
          height,
          ...(trace ? { timing: tracedTiming(browserTiming(), trace) } : {}),
        });
        const traced = made;
        trace?.readCompositorFrom(() => traced.compositorTimes());
        made.onLayersChanged = scheduleRead;
        made.onHistoryChanged = scheduleRead;
        made.onSelectionChanged = scheduleRead;
        made.onDirty = () => {
          dirtyStamp.current = Date.now();
          scheduleRead();
        };
        made.setStabilizeAmount(readStabilize());
        engineRef.current = made;
        dirtyStamp.current = 0;
        setError(null);
        setEngine(made);
        setView(readEngineView(made, 0));
      })
      .catch((failure: unknown) => {
        if (!cancelled) setError(messageOf(failure));
      });
    return () => {
      cancelled = true;
      trace?.readCompositorFrom(null);
      engineRef.current = null;
      made?.destroy();
      setEngine(null);
      setView(EMPTY_ENGINE_VIEW);
    };
  }, [canvas, width, height, scheduleRead, trace]);

  return { engine, view, error, refresh: readNow };
}
