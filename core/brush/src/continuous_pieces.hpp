#pragma once

// Continuous strokes: each segment between points cut into short pieces whose width, opacity and
// colour follow the points, each drawn as one round-capped line.
#include <algorithm>
#include <cmath>
#include <optional>
#include <span>

#include "brush_layout.hpp"
#include "dab_values.hpp"
#include "quillmoth/brush/brush_color.hpp"
#include "quillmoth/brush/brush_tuning.hpp"
#include "render_scratch.hpp"

namespace quillmoth::brush {

struct Piece {
    raster::Point a;
    raster::Point b;
    double width;
    double alpha;
    double blur;
    double squash;
    raster::Rgb8 color;
};

// Calls `draw` with every piece of the segments from point `first` on. Pieces wholly outside
// `drawn` are skipped: they cannot reach the target.
template <class Draw>
void forEachPiece(const ResolvedBrushSettings& s, std::span<const StrokePoint> points,
                  std::size_t first, bool withTaper,
                  const std::optional<raster::Point>& strokeColorSeed, const raster::Rect& drawn,
                  Draw&& draw) {
    using namespace tuning;
    for (std::size_t i = first; i + 1 < points.size(); ++i) {
        const DabPoint p0 = layout::dabPointOf(points[i]);
        const DabPoint p1 = layout::dabPointOf(points[i + 1]);
        const auto span = layout::clipSegment({p0.x, p0.y}, {p1.x, p1.y}, drawn);
        if (!span) continue;
        const double dx = p1.x - p0.x;
        const double dy = p1.y - p0.y;
        const double length = std::sqrt(dx * dx + dy * dy);
        const DabScale s0 = dabScaleAt(s, p0, withTaper);
        const DabScale s1 = dabScaleAt(s, p1, withTaper);
        const double d0 = layout::pathDiameter(s, p0.pressure, s0.size);
        const double d1 = layout::pathDiameter(s, p1.pressure, s1.size);
        const double dMin = std::max(kMinPieceDiameter, std::min(d0, d1));
        const double n = std::max(
            {1.0, std::ceil(length / std::max(kMinPieceLength, kPieceLengthOfDiameter * dMin)),
             std::ceil(std::fabs(s0.opacity - s1.opacity) * kPieceOpacitySteps),
             std::ceil(std::fabs(d0 - d1) /
                       std::max(kMinPieceLength, kPieceWidthStepOfDiameter * dMin))});
        const int pieces = static_cast<int>(std::min(n, kMaxPiecesPerSegment));
        const int kFrom = std::max(0, static_cast<int>(std::floor(span->t0 * pieces)) - 1);
        const int kTo = std::min(pieces, static_cast<int>(std::ceil(span->t1 * pieces)) + 1);
        for (int k = kFrom; k < kTo; ++k) {
            const double ta = static_cast<double>(k) / pieces;
            const double tb = static_cast<double>(k + 1) / pieces;
            const DabPoint a = layout::interpolate(points[i], points[i + 1], ta);
            const DabPoint b = layout::interpolate(points[i], points[i + 1], tb);
            const DabScale sa = dabScaleAt(s, a, withTaper);
            const DabScale sb = dabScaleAt(s, b, withTaper);
            const double width = (layout::pathDiameter(s, a.pressure, sa.size) +
                                  layout::pathDiameter(s, b.pressure, sb.size)) /
                                 2;
            const double q = std::clamp((a.opacityPressure + b.opacityPressure) / 2, 0.0, 1.0);
            const double pressure = (a.pressure + b.pressure) / 2;
            Piece piece{{a.x, a.y},
                        {b.x, b.y},
                        width,
                        dabAlpha(s, q, (sa.opacity + sb.opacity) / 2),
                        layout::dabBlur(s, width),
                        squashAt(s, q),
                        brushColor(s, {strokeColorSeed, std::nullopt, pressure, q, true})};
            draw(piece);
        }
    }
}

// One piece as a round-capped line of `width` (a disc when it is shorter than half a pixel).
void strokePiece(raster::Path& path, raster::Canvas& c, const Piece& piece, double width,
                 raster::Rgb8 color, raster::BlendMode mode, double alpha);

// The continuous mode: every piece in its colour, with burnt or wet edges as a darker line under
// a narrower one.
void drawContinuous(RenderScratch& scratch, raster::Canvas& c, const ResolvedBrushSettings& s,
                    std::span<const StrokePoint> points, std::size_t first, bool withTaper,
                    const std::optional<raster::Point>& strokeColorSeed);

}  // namespace quillmoth::brush
