// What each row of the keyboard table does to the engine and the tools.
import type { SketchEngine, Tool } from '../../../engine';
import type { EditorEngineOperations } from '../engine/engineOperations';
import type { ShortcutAction } from './shortcutTable';

/** A text layer whose editor is open, with the content it had when the editor opened. */
export interface TextEdit {
  layerId: string;
  previousContent: string;
}

export interface ShortcutContext {
  engine: SketchEngine;
  operations: EditorEngineOperations;
  selectedTextLayerId: string | null;
  selectedShapeLayerId: string | null;
  textEdit: TextEdit | null;
  chooseTool(tool: Tool): void;
  swapColours(): void;
  /** Where a paste goes: the last pointer position over the canvas, else the canvas centre. */
  pastePoint(): { x: number; y: number };
  finishPath(): void;
  placeAnchorAndFinishPath(): void;
  /** The text editor was cancelled from the keyboard. */
  closeTextEditor(): void;
}

export function runShortcut(action: ShortcutAction, context: ShortcutContext): void {
  const { engine, operations } = context;
  switch (action.kind) {
    case 'armPan':
      return;
    case 'undo':
      return engine.undo();
    case 'redo':
      return engine.redo();
    case 'copy':
      return operations.copySelection();
    case 'paste': {
      const point = context.pastePoint();
      return operations.pasteSelection(point.x, point.y);
    }
    case 'duplicate':
      return operations.duplicateSelection();
    case 'mirror':
      return operations.mirrorSelection(action.axis);
    case 'swapColours':
      return context.swapColours();
    case 'finishPath':
      return context.finishPath();
    case 'placeAnchorAndFinishPath':
      return context.placeAnchorAndFinishPath();
    case 'cancelTextEdit':
      if (context.textEdit) {
        operations.cancelTextEdit(context.textEdit.layerId, context.textEdit.previousContent);
      }
      return context.closeTextEditor();
    case 'commitMarquee':
      return operations.commitMarquee();
    case 'commitText':
      return operations.commitTextSelection();
    case 'commitShape':
      return operations.commitShapeSelection();
    case 'clearDrawingSelection':
      return operations.clearDrawingSelection();
    case 'deleteMarquee':
      return operations.deleteMarquee();
    case 'removeSelectedLayer': {
      const id = context.selectedTextLayerId ?? context.selectedShapeLayerId;
      if (id !== null) engine.removeLayer(id);
      return;
    }
    case 'chooseTool':
      return context.chooseTool(action.tool);
  }
}
