// The selected custom brush as the engine takes it: its definition at once, its stamp picture
// once decoded.
import type { SketchEngine } from '../../../engine';

/** The part of a library brush the tool column and the engine use. */
export interface ToolBrush {
  id: string;
  name: string;
  settings: Record<string, unknown>;
  previewDataUrl: string | null;
  imageTextureDataUrl: string | null;
}

/** The stamp picture a brush draws with, when its tip is an image. */
export function stampImageOf(brush: ToolBrush): string | null {
  return brush.settings.tipShape === 'image' && brush.imageTextureDataUrl
    ? brush.imageTextureDataUrl
    : null;
}

/** Checks a picture before the engine takes it (it comes from another user's library). */
export type StampCheck = (dataUrl: string) => Promise<void>;

/**
 * Sets the brush on the engine without a stamp, then with the stamp once the check has decoded
 * it; with no brush the engine forgets its brush, so the brush tool draws nothing. Returns the
 * cancel function: a check finishing after it was called is dropped, so a brush deselected
 * meanwhile never gets its picture back on the engine.
 */
export function pushBrush(
  engine: SketchEngine,
  brush: ToolBrush | null,
  checkStamp: StampCheck,
): () => void {
  if (!brush) {
    engine.clearBrush();
    return () => undefined;
  }
  engine.brushId = brush.id;
  const stamp = stampImageOf(brush);
  // The stored picture is the stamp as drawn, already turned when the record asks for a quarter
  // turn; the engine turns what it is given by the record, so it must not turn it again.
  const definition = JSON.stringify(
    stamp ? { ...brush.settings, rotateStamp90: false } : brush.settings,
  );
  try {
    engine.setBrush(definition, null);
  } catch {
    // A definition the engine cannot read leaves the previous one; strokes still need an id.
    return () => undefined;
  }
  if (!stamp) return () => undefined;
  let current = true;
  void checkStamp(stamp)
    .then(() => {
      if (!current || engine.destroyed) return;
      engine.setBrush(definition, stamp);
    })
    .catch(() => {
      // An unreadable stamp leaves the brush drawing with its plain round tip.
    });
  return () => {
    current = false;
  };
}
