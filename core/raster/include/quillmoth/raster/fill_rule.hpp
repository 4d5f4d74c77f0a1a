#pragma once

namespace quillmoth::raster {

// Which points a closed outline encloses: those it winds around at all, or an odd number of
// times.
enum class FillRule { nonzero, even_odd };

}  // namespace quillmoth::raster
