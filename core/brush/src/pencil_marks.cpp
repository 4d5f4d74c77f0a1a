#include "pencil_marks.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "continuous_pieces.hpp"

namespace quillmoth::brush {

raster::PixelRect drawPencilMarks(RenderScratch& scratch, raster::Canvas& target,
                                  std::span<const StrokePoint> points,
                                  const ResolvedBrushSettings& pencil, std::size_t first) {
    std::vector<StrokePoint>& measured = scratch.scratchPoints;
    measured.assign(points.begin(), points.end());
    layout::measure(measured);
    // A single point is a zero-length piece: one disc.
    if (measured.size() == 1) measured.push_back(measured.front());
    // Each spot lies under about ten overlapping pieces. Multiplied, a colour would darken
    // itself towards black; darkened, it stays itself and the firmer (darker) piece wins. The
    // finished ink is multiplied onto the layer once by its caller. The preset has no edge
    // effects, so a piece is one plain line.
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    raster::Rect reach{kInfinity, kInfinity, -kInfinity, -kInfinity};
    forEachPiece(pencil, measured, first, false, std::nullopt, drawnArea(target, pencil),
                 [&](const Piece& piece) {
                     if (!(piece.alpha > 0)) return;
                     strokePiece(scratch.path, target, piece, piece.width, piece.color,
                                 raster::BlendMode::darken, piece.alpha);
                     const double r = (piece.width / 2 + blurFilter(piece.blur).reach()) *
                                          std::max(1.0, piece.squash) +
                                      2;
                     reach.x0 = std::min({reach.x0, piece.a.x - r, piece.b.x - r});
                     reach.y0 = std::min({reach.y0, piece.a.y - r, piece.b.y - r});
                     reach.x1 = std::max({reach.x1, piece.a.x + r, piece.b.x + r});
                     reach.y1 = std::max({reach.y1, piece.a.y + r, piece.b.y + r});
                 });
    if (!(reach.x0 <= reach.x1)) return {};
    const double left = std::floor(reach.x0);
    const double top = std::floor(reach.y0);
    return {static_cast<int>(left), static_cast<int>(top),
            static_cast<int>(std::ceil(reach.x1) - left),
            static_cast<int>(std::ceil(reach.y1) - top)};
}

}  // namespace quillmoth::brush
