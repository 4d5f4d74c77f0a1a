// Engine operations the chrome calls that the binding may not offer yet. Each one is looked up on
// the engine when called, so an engine that has it runs it and one that lacks it does nothing
// (the same as the engine's own answer to a request it cannot serve).
import type { SketchEngine } from '../../../engine';

export type MirrorAxis = 'horizontal' | 'vertical';

export interface EditorEngineOperations {
  copySelection(): void;
  pasteSelection(x: number, y: number): void;
  duplicateSelection(): void;
  mirrorSelection(axis: MirrorAxis): void;
  commitMarquee(): void;
  deleteMarquee(): void;
  commitTextSelection(): void;
  commitShapeSelection(): void;
  cancelTextEdit(layerId: string, previousContent: string): void;
  clearDrawingSelection(): void;
  activateDrawingSelection(): void;
  rerasterizeCustomFontText(): void;
}

type OperationName = keyof EditorEngineOperations;

/** Whether the engine offers the operation. */
export function engineOffers(engine: SketchEngine, name: string): boolean {
  return typeof Reflect.get(engine, name) === 'function';
}

function call(engine: SketchEngine, name: OperationName, args: readonly unknown[]): void {
  const member: unknown = Reflect.get(engine, name);
  if (typeof member === 'function') Reflect.apply(member, engine, args);
}

/** The operations of one engine, each a no-op while the engine lacks it. */
export function editorOperations(engine: SketchEngine): EditorEngineOperations {
  const op =
    (name: OperationName) =>
    (...args: unknown[]): void => {
      call(engine, name, args);
    };
  return {
    copySelection: op('copySelection'),
    pasteSelection: op('pasteSelection'),
    duplicateSelection: op('duplicateSelection'),
    mirrorSelection: op('mirrorSelection'),
    commitMarquee: op('commitMarquee'),
    deleteMarquee: op('deleteMarquee'),
    commitTextSelection: op('commitTextSelection'),
    commitShapeSelection: op('commitShapeSelection'),
    cancelTextEdit: op('cancelTextEdit'),
    clearDrawingSelection: op('clearDrawingSelection'),
    activateDrawingSelection: op('activateDrawingSelection'),
    rerasterizeCustomFontText: op('rerasterizeCustomFontText'),
  };
}
