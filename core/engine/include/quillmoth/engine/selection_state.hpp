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

// A drawing selection put aside by undo, with the history depth it was parked at and the entry
// the undo detached, so that redo can bring both back.
struct ParkedDrawingSelection {
    DrawingSelection selection;
    std::size_t depth = 0;
    HistoryEntryPtr detached;
};

}  // namespace quillmoth::engine
