// Engine calls of the tool state that the engine binding may not offer yet (selection and shape
// operations, the pointer-dispatch modes). Each is looked up on the engine when called: an engine
// that has it runs it, one that lacks it is left alone, as the engine itself ignores requests it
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

const present = (engine: SketchEngine, name: string): boolean => {
  const value: unknown = Reflect.get(engine, name);
  return value !== null && value !== undefined;
};

/** The tool-state side of the engine, whatever of it the binding offers. */
export interface ToolEngine {
  /** Ends a running liquify stroke and forgets the session's baselines. */
  endLiquify(): void;
  captureLiquifyBaseline(): void;
  setLiquify(on: boolean, settings: LiquifySettings): void;
  setSelectionMode(mode: SelectionMode): void;
  setShapeType(type: ShapeType): void;
  setPathMode(on: boolean): void;
  /** Turns the path being built into a shape, as an open path. */
  finishOpenPath(): void;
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
      assign(engine, 'pathMode', on);
    },
    finishOpenPath() {
      call(engine, 'finishPath', false);
    },
    activateDrawingSelection() {
      if (present(engine, 'marquee')) call(engine, 'activateDrawingSelection');
    },
    commitVectorSelections() {
      if (engine.selectedTextLayerId !== null) call(engine, 'commitTextSelection');
      if (engine.selectedShapeLayerId !== null) call(engine, 'commitShapeSelection');
    },
  };
}
