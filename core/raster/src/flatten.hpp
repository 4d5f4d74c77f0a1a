#pragma once

// Paths turned into polylines within a tolerance, with reusable storage.
#include <cstdint>
#include <vector>

#include "quillmoth/raster/path.hpp"

namespace quillmoth::raster::detail {

// Device-space distance by which a flattened curve may stray from the true one. Small enough
// that the area of a flattened disc of radius 4 is within 0.35 % of the circle's.
inline constexpr double kFlatTolerance = 0.01;

struct Subpath {
    std::uint32_t first;  // index into FlatPath::points
    std::uint32_t count;
    bool closed;
    bool has_segments;  // drew something after its start (even a zero-length segment)
};

struct FlatPath {
    std::vector<Point> points;
    std::vector<Subpath> subpaths;
    void clear() {
        points.clear();
        subpaths.clear();
    }
};

// Maps the path through `transform` and flattens it so no chord strays more than `tolerance`.
void flatten(const Path& path, const Transform& transform, double tolerance, FlatPath& out);

// Appends the points of a quadratic (excluding its start) for a chord error under `tolerance`,
// in at most `max_pieces` chords.
void flatten_quad(Point p0, Point p1, Point p2, double tolerance, std::vector<Point>& out,
                  int max_pieces = 4096);
void flatten_cubic(Point p0, Point p1, Point p2, Point p3, double tolerance,
                   std::vector<Point>& out, int max_pieces = 4096);

}  // namespace quillmoth::raster::detail
