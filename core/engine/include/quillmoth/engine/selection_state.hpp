#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "quillmoth/engine/edit_history.hpp"
#include "quillmoth/raster/geometry.hpp"
#include "quillmoth/raster/surface.hpp"

namespace quillmoth::engine {

// A marquee whose pixels float above their layer until committed: the box (x2 < x1 or y2 < y1
// mirrors), its clockwise rotation in degrees about the centre, the layer the pixels came from,
// that layer without them, the lifted pixels at their lifted size, the layer as last recorded,
// and for a lasso the polygon as fractions of the box.
struct FloatingMarquee {
    double x1 = 0;
    double y1 = 0;
    double x2 = 0;
    double y2 = 0;
    double rotation = 0;
    std::string layerId;
    std::shared_ptr<const raster::Surface> layerBackground;
    std::shared_ptr<const raster::Surface> selectionCanvas;
    std::shared_ptr<const raster::Surface> historyBase;
    std::vector<raster::Point> lassoPoints;  // empty without a polygon
};

// A selection that clips strokes and fills: a rotated box and, optionally, a polygon in
// fractions of it.
struct DrawingSelection {
    double x1 = 0;
    double y1 = 0;
    double x2 = 0;
    double y2 = 0;
    double rotation = 0;
    std::vector<raster::Point> lassoPoints;  // empty without a polygon
};

// A drawing selection put aside by undo, with the history depth it was parked at and the entry
// the undo detached, so that redo can bring both back.
struct ParkedDrawingSelection {
    DrawingSelection selection;
    std::size_t depth = 0;
    HistoryEntryPtr detached;
};

}  // namespace quillmoth::engine
