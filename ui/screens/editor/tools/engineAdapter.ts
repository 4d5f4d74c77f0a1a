// The engine calls of the tool state. The pointer-dispatch modes (selection mode, shape type,
// path mode, liquify) may be missing from the binding: those are looked up on the engine when
// called, and an engine that lacks one is left alone, as the engine itself ignores requests it
// cannot serve.
import type { ShapeType, SketchEngine } from '../../../engine';
import type { LiquifySettings, SelectionMode } from './toolTable';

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
  setSelectionMode(mode: SelectionMode): void;
  setShapeType(type: ShapeType): void;
  /** Turning it off finishes a path being built, as an open path. */
  setPathMode(on: boolean): void;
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
    setSelectionMode(mode) {
      assign(engine, 'selectionMode', mode);
    },
    setShapeType(type) {
      assign(engine, 'shapeType', type);
    },
    setPathMode(on) {
      assign(engine, 'penPathMode', on);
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
