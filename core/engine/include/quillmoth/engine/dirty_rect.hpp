#pragma once

#include <optional>

#include "quillmoth/raster/geometry.hpp"

namespace quillmoth::engine {

// A rectangle in document pixels that needs redrawing or capturing; empty when its width or
// height is 0 or less.
struct DirtyRect {
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;

    bool empty() const { return !(width > 0) || !(height > 0); }
    friend bool operator==(const DirtyRect&, const DirtyRect&) = default;
};

// The smallest rectangle holding both; an empty one adds nothing.
DirtyRect unite(const DirtyRect& a, const DirtyRect& b);

// Left and top floored and raised to 0, right and bottom ceiled and lowered to the surface size;
// nothing when the result is empty.
std::optional<raster::PixelRect> clampToSurface(const DirtyRect& rect, int width, int height);

}  // namespace quillmoth::engine
