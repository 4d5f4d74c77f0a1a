// Runs in the engine test page: an engine drawing on a display canvas pinned to the page's
// top-left corner at one CSS pixel a document pixel, so that where a test moves the mouse is
// where the engine draws.
import type { CoreModule } from '../../engine/coreTypes';
import { createSketchEngine } from '../../engine/index';

export function pinnedDisplayEngine(core: CoreModule, width: number, height: number) {
  const canvas = document.createElement('canvas');
  canvas.style.cssText = `position:fixed;left:0;top:0;width:${width}px;height:${height}px`;
  document.body.style.margin = '0';
  document.body.appendChild(canvas);
  const engine = createSketchEngine(core, { canvas, width, height, randomSeed: 1 });
  return { canvas, engine };
}
