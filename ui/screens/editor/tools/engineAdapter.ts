// The engine calls of the tool state beyond plain fields. The liquify settings may be missing
// from the binding: they are looked up on the engine when set, and an engine that lacks them is
// left alone, as the engine itself ignores requests it cannot serve.
import type { SketchEngine } from '../../../engine';
import type { LiquifySettings } from './toolTable';

function call(engine: SketchEngine, name: string, ...args: unknown[]): boolean {
  const member: unknown = Reflect.get(engine, name);
  if (typeof member !== 'function') return false;
  Reflect.apply(member, engine, args);
  return true;
}

function assign(engine: SketchEngine, name: string, value: unknown): boolean {
  if (!(name in engine)) return false;
  return Reflect.set(engine, name, value);
}

/** The tool-state side of the engine, whatever of it the binding offers. */
export interface ToolEngine {
  /** Ends a running liquify stroke and forgets the session's baselines. */
  endLiquify(): void;
  captureLiquifyBaseline(): void;
  setLiquify(on: boolean, settings: LiquifySettings): void;
  /** A floating marquee becomes the drawing selection (only when there is one). */
  activateDrawingSelection(): void;
  /** Commits a selected text or shape layer. */
  commitVectorSelections(): void;
}

export function toolEngine(engine: SketchEngine): ToolEngine {
  return {
    endLiquify() {
      engine.endLiquifyStroke();
      engine.clearLiquifySession();
    },
    captureLiquifyBaseline() {
      engine.captureLiquifyBaseline();
    },
    setLiquify(on, settings) {
      if (call(engine, 'setLiquifyMode', on, settings)) return;
      assign(engine, 'liquifyOn', on);
      assign(engine, 'liquifySettings', settings);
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
