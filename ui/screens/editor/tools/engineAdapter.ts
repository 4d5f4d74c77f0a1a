// The engine calls choosing a tool makes besides the tool state.
import type { SketchEngine } from '../../../engine';

export interface ToolEngine {
  /** A floating marquee becomes the drawing selection (only when there is one). */
  activateDrawingSelection(): void;
  /** Commits a selected text or shape layer. */
  commitVectorSelections(): void;
}

export function toolEngine(engine: SketchEngine): ToolEngine {
  return {
    activateDrawingSelection() {
      if (engine.marquee !== null) engine.activateDrawingSelection();
    },
    commitVectorSelections() {
      if (engine.selectedTextLayerId !== null) engine.commitTextSelection();
      if (engine.selectedShapeLayerId !== null) engine.commitShapeSelection();
    },
  };
}
