// A press of the text tool (or on a selected text layer) asks for the text editor through the
// engine; the screen opens it on that layer with the content it has now.
import type { SketchEngine } from '../../../engine';

export interface TextEditOpening {
  layerId: string;
  previousContent: string;
  caret: 'all' | 'end';
}

/** Listens for the engine's requests; returns the function that stops listening. */
export function attachTextEditRequests(
  engine: SketchEngine,
  open: (target: TextEditOpening) => void,
): () => void {
  engine.onTextEditRequested = () => {
    const request = engine.textEditRequest;
    if (!request) return;
    engine.clearTextEditRequest();
    const layer = engine.layers.find((candidate) => candidate.id === request.layerId);
    if (!layer?.isText) return;
    open({
      layerId: layer.id,
      previousContent: layer.text?.content ?? '',
      caret: request.selectAll ? 'all' : 'end',
    });
  };
  return () => {
    if (!engine.destroyed) engine.onTextEditRequested = null;
  };
}

/** The text editor's bold and italic toggles become the values for new text. */
export function applyTextStyle(
  engine: SketchEngine,
  style: { bold: boolean; italic: boolean },
): void {
  if (engine.destroyed) return;
  engine.textBold = style.bold;
  engine.textItalic = style.italic;
}
