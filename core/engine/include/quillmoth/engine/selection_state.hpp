#pragma once

#include <cstddef>
#include <optional>

#include "quillmoth/engine/edit_history.hpp"

namespace quillmoth::engine {

// A marquee whose pixels float above their layer until committed. The selection tools give it
// its contents; the history only needs to know whether one exists.
struct FloatingMarquee {};

// A selection that clips strokes and fills. The selection tools give it its contents.
struct DrawingSelection {};

// Whether a document point lies inside the selection. A selection without a shape holds every
// point, so that strokes and fills behave as with no selection until the tools give it one.
inline bool pointInSelection(const DrawingSelection& /*selection*/, double /*x*/, double /*y*/) {
    return true;
}

// A drawing selection put aside by undo, with the history depth it was parked at and the entry
// the undo detached, so that redo can bring both back.
struct ParkedDrawingSelection {
    DrawingSelection selection;
    std::size_t depth = 0;
    HistoryEntryPtr detached;
};

}  // namespace quillmoth::engine
