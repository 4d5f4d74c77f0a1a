/*
 * Draws a continuous stroke as a chain of short round-capped lines, each with its own width,
 * colour, blur and opacity. drawContinuous receives the pieces one at a time from forEachPiece and
 * passes each to strokePiece once, or twice when it has a darker edge. All of them reuse the
 * scratch path, so its contents last only for one draw.
 */
#include "continuous_pieces.hpp"

#include "quillmoth/brush/brush_math.hpp"

namespace quillmoth::brush {

using raster::Transform;
using namespace tuning;

void strokePiece(raster::Path& path, raster::Canvas& c, const Piece& piece, double width,
                 raster::Rgb8 color, raster::BlendMode mode, double alpha) {
    raster::Paint paint = raster::Paint::solid(color, static_cast<float>(alpha));
    paint.mode = mode;
    paint.filter = blurFilter(piece.blur);
    const double dx = piece.b.x - piece.a.x;
    const double dy = piece.b.y - piece.a.y;
    const double length = std::sqrt(dx * dx + dy * dy);
    c.save();
    // The local frame starts at a with its x axis towards b, so the squash flattens the line's
    // caps along the stroke direction.
    c.concat(Transform::translation(piece.a.x, piece.a.y)
                 .pre_rotate(math::atan2(dy, dx))
                 .pre_scale(piece.squash, 1));
    path.clear();
    if (length < kMinPieceStroke) {
        path.circle({0, 0}, width / 2);
        c.fill(path, paint);
    } else {
        // Dividing by the squash cancels the scale, so the line still ends at b: length 10 at
        // squash 0.5 is drawn as 20 local units.
        path.move_to(0, 0).line_to(length / piece.squash, 0);
        c.stroke(path, {width, raster::LineCap::round, raster::LineJoin::round, 10}, paint);
    }
    c.restore();
}

void drawContinuous(RenderScratch& scratch, raster::Canvas& c, const ResolvedBrushSettings& s,
                    std::span<const StrokePoint> points, std::size_t first, bool withTaper,
                    const std::optional<raster::Point>& strokeColorSeed) {
    const BrushDefinition& d = s.definition();
    const DerivedBrushValues& v = s.derived();
    raster::Path& path = scratch.path;
    forEachPiece(
        s, points, first, withTaper, strokeColorSeed, drawnArea(c, s), [&](const Piece& piece) {
            // Written as a negation so that a NaN alpha is skipped too.
            if (!(piece.alpha > 0)) return;
            const double w = piece.width;
            const double b = d.burntEdges / 100;
            const double k = kWetRingStrength * d.wetEdges / 100;
            // Burnt edges take precedence over wet ones. The full-width dark line must come first,
            // since the narrower line covers its middle and leaves the rim showing.
            if (b > 0) {
                strokePiece(path, c, piece, w, darken(piece.color, b), v.burntMode, piece.alpha);
                strokePiece(path, c, piece, std::max(kMinInnerWidth, w * (1 - kRingWidth * b)),
                            piece.color, v.dabMode, piece.alpha);
            } else if (k > 0) {
                strokePiece(path, c, piece, w, darken(piece.color, k), v.dabMode, piece.alpha);
                strokePiece(path, c, piece,
                            std::max(kMinInnerWidth, w * (1 - kWetInnerNarrowing * k)), piece.color,
                            v.dabMode, piece.alpha);
            } else {
                strokePiece(path, c, piece, w, piece.color, v.dabMode, piece.alpha);
            }
        });
}

}  // namespace quillmoth::brush
