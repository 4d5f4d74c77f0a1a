#pragma once

// Feeding paths and strokes into the coverage rasterizer.
#include "coverage_rasterizer.hpp"
#include "flatten.hpp"
#include "quillmoth/raster/path.hpp"
#include "quillmoth/raster/stroke_style.hpp"
#include "stroker.hpp"

namespace quillmoth::raster::detail {

// Every subpath of the path, mapped and flattened, closed for filling.
void add_fill_path(CoverageRasterizer& rasterizer, FlatPath& scratch, const Path& path,
                   const Transform& transform);

// The outline of the stroked path (computed in the path's own space, then mapped).
void add_stroke_path(CoverageRasterizer& rasterizer, FlatPath& scratch, Stroker& stroker,
                     const Path& path, const StrokeStyle& style, const Transform& transform);

// How far a stroke reaches beyond its path, in the path's units.
double stroke_reach(const StrokeStyle& style);

}  // namespace quillmoth::raster::detail
