// Puts the launch's content (or its reference image) into a new engine; the screen shows
// "Opening sketch…" until it is in. A failure leaves what loaded.
import { useEffect, useState } from 'react';
import type { SketchEngine } from '../../../engine';
import type { SketchLaunch } from '../../shell/launch';

const needsLoading = (launch: SketchLaunch): boolean =>
  Boolean(launch.canvasData) || Boolean(launch.reference);

export function useSketchOpening(engine: SketchEngine | null, launch: SketchLaunch): boolean {
  const [loaded, setLoaded] = useState(() => !needsLoading(launch));

  useEffect(() => {
    if (!engine) return undefined;
    if (!needsLoading(launch)) {
      setLoaded(true);
      return undefined;
    }
    let open = true;
    setLoaded(false);
    const work = launch.canvasData
      ? engine.loadDocument(launch.canvasData)
      : launch.reference
        ? engine.applyReference(launch.reference)
        : Promise.resolve();
    work
      .catch(() => undefined)
      .then(() => {
        if (open) setLoaded(true);
      });
    return () => {
      open = false;
    };
  }, [engine, launch]);

  return loaded;
}
