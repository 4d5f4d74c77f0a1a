#pragma once

namespace quillmoth::engine {

class SketchEngine;

// Copies the floating marquee (its pixels at the size they were lifted at, and its rotation), else
// the selected text layer, else the selected shape layer; with nothing selected the clipboard
// stays as it is.
void copySelection(SketchEngine& engine);
// Pastes the clipboard centred on (x, y): a marquee kept inside the document over the active
// layer (a drawable one only), or a new text or shape layer at the top as one history step.
void pasteSelection(SketchEngine& engine, double x, double y);
// Copies, then pastes 16 pixels right of and below the selection's centre (a text's position).
void duplicateSelection(SketchEngine& engine);

}  // namespace quillmoth::engine
