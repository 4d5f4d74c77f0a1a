#include "quillmoth/engine/selection_clip.hpp"

namespace quillmoth::engine {

bool clipToSelection(const SketchEngine& /*engine*/, raster::Canvas& /*canvas*/) {
    return false;
}

bool pointInSelection(const SketchEngine& /*engine*/, double /*x*/, double /*y*/) {
    return true;
}

}  // namespace quillmoth::engine
