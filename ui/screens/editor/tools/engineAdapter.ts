// The engine calls the tool state makes beyond plain fields.
import type { SketchEngine } from '../../../engine';

export interface ToolEngine {
  /** Liquify mode on: the engine keeps the active layer's baseline and runs the stamp loop. */
  startLiquify(): void;
  /** Ends a running liquify stroke or glide and forgets the session's baselines. */
  endLiquify(): void;
  /** A floating marquee becomes the drawing selection (only when there is one). */
  activateDrawingSelection(): void;
  /** Commits a selected text or shape layer. */
  commitVectorSelections(): void;
}

export function toolEngine(engine: SketchEngine): ToolEngine {
  return {
    // The settings are pushed on their own whenever they change.
    startLiquify() {
      engine.setLiquifyMode(true, null);
    },
    endLiquify() {
      engine.setLiquifyMode(false, null);
    },
    activateDrawingSelection() {
      if (engine.marquee !== null) engine.activateDrawingSelection();
    },
    commitVectorSelections() {
      if (engine.selectedTextLayerId !== null) engine.commitTextSelection();
      if (engine.selectedShapeLayerId !== null) engine.commitShapeSelection();
    },
  };
}
