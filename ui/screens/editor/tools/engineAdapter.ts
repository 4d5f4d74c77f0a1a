// The engine calls of the tool state beyond plain fields. Liquify mode and settings may be
// missing from the binding: they are looked up on the engine when called; without them the
// engine's liquify session operations are used directly.
import type { SketchEngine } from '../../../engine';
import type { LiquifySettings } from './toolTable';

function call(engine: SketchEngine, name: string, ...args: unknown[]): boolean {
  const member: unknown = Reflect.get(engine, name);
  if (typeof member !== 'function') return false;
  Reflect.apply(member, engine, args);
  return true;
}

/** The tool-state side of the engine, whatever of it the binding offers. */
export interface ToolEngine {
  /** Keeps the active layer's baseline for a new liquify session. */
  startLiquify(): void;
  /** Ends a running liquify stroke or glide and forgets the session's baselines. */
  endLiquify(): void;
  setLiquifySettings(settings: LiquifySettings): void;
  /** A floating marquee becomes the drawing selection (only when there is one). */
  activateDrawingSelection(): void;
  /** Commits a selected text or shape layer. */
  commitVectorSelections(): void;
}

export function toolEngine(engine: SketchEngine): ToolEngine {
  return {
    // An engine with its own liquify mode runs the pointer loop and does both steps itself.
    startLiquify() {
      if (!call(engine, 'setLiquifyMode', true)) engine.captureLiquifyBaseline();
    },
    endLiquify() {
      if (call(engine, 'setLiquifyMode', false)) return;
      engine.endLiquifyStroke();
      engine.clearLiquifySession();
    },
    setLiquifySettings(settings) {
      call(engine, 'setLiquifySettings', settings);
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
