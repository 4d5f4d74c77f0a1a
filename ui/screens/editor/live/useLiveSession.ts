import { useEffect, useRef, useState } from 'react';
import type { SketchEngine } from '../../../engine';
import type { LiveSessionController } from '../../../live/liveSessionController';
import type { SketchLaunch } from '../../shell/launch';
import { openLiveSession, wireEngine } from './liveWiring';

interface LiveSessionWiring {
  launch: SketchLaunch;
  engine: SketchEngine | null;
  loaded: boolean;
  /** The guest's session is over: the editor goes back to the library. */
  onSessionOver: () => void;
  /** Saves a new sketch first; answers its id. */
  ensureSketchId: () => Promise<string | null>;
}

/** The live session controller of a cloud sketch's editor (none for a sketch on this computer). */
export function useLiveSession({
  launch,
  engine,
  loaded,
  onSessionOver,
  ensureSketchId,
}: LiveSessionWiring): LiveSessionController | null {
  const [controller, setController] = useState<LiveSessionController | null>(null);
  const generation = useRef(0);
  const save = useRef(ensureSketchId);

  useEffect(() => {
    save.current = ensureSketchId;
  }, [ensureSketchId]);

  useEffect(() => {
    if (launch.storage !== 'account') return undefined;
    return openLiveSession(launch, () => save.current(), generation, setController);
  }, [launch]);

  useEffect(() => {
    // Remote events are applied only once the document has loaded.
    if (!controller || !engine || !loaded) return undefined;
    return wireEngine(controller, engine, launch.isCollabGuest === true, onSessionOver);
  }, [controller, engine, loaded, launch.isCollabGuest, onSessionOver]);

  return controller;
}
