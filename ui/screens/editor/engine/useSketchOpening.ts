// Puts the launch's content (or its reference image) into a new engine; the screen shows
// "Opening sketch…" until it is in. A failure leaves what loaded.
import { useEffect, useState } from 'react';
import type { SketchEngine } from '../../../engine';
import type { SketchLaunch } from '../../shell/launch';

const needsLoading = (launch: SketchLaunch): boolean =>
  Boolean(launch.canvasData) || Boolean(launch.reference);

export function useSketchOpening(engine: SketchEngine | null, launch: SketchLaunch): boolean {
  const [loadedInto, setLoadedInto] = useState<SketchEngine | null>(null);

  useEffect(() => {
    if (!engine || !needsLoading(launch)) return undefined;
    let open = true;
    const work = launch.canvasData
      ? engine.loadDocument(launch.canvasData)
      : launch.reference
        ? engine.applyReference(launch.reference)
        : Promise.resolve();
    work
      .catch(() => undefined)
      .then(() => {
        if (open) setLoadedInto(engine);
      });
    return () => {
      open = false;
    };
  }, [engine, launch]);

  return !needsLoading(launch) || (engine !== null && loadedInto === engine);
}
