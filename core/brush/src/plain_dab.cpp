/*
 * Draws one dab by the cheapest route that fits: a cached soft disc, a tinted stamp image, or a
 * filled tip outline with an optional edge ring. Outline and image are drawn around (0, 0), and
 * the dab's transform puts them in place. The ring is drawn last, with the same paint apart from
 * its shader and blend mode.
 */
#include "plain_dab.hpp"

#include <algorithm>
#include <utility>

#include "quillmoth/brush/brush_tuning.hpp"

namespace quillmoth::brush {

using raster::Canvas;
using raster::Rgb8;
using raster::Surface;
using raster::Transform;
using namespace tuning;

namespace {

// The ring of burnt or wet edges over a dab already filled with `paint`.
void drawRing(RenderScratch& scratch, Canvas& c, const ResolvedBrushSettings& s, const Dab& dab,
              TipShape tip, const raster::Paint& paint) {
    const BrushDefinition& d = s.definition();
    const DerivedBrushValues& v = s.derived();
    const double b = d.burntEdges / 100;
    // Burnt edges win over wet ones when both are set; a burntEdges of 40 gives a ring strength of
    // 0.4.
    const double ring = b > 0 ? b : kWetRingStrength * d.wetEdges / 100;
    if (!(ring > 0)) return;
    const Rgb8 rc = darken(dab.color, ring);
    raster::Paint ringPaint = paint;
    ringPaint.mode = b > 0 ? v.burntMode : v.dabMode;
    raster::Path& path = scratch.path;
    if (tip == TipShape::round) {
        // The ring fades from clear at the inner radius to full at the rim; the inner radius is
        // held at 0 or more.
        ringPaint.shader =
            raster::RadialGradient{{0, 0},
                                   std::max(0.0, 1 - kRingWidth * ring) * dab.diameter / 2,
                                   dab.diameter / 2,
                                   {{0, {rc.r, rc.g, rc.b, 0}}, {1, {rc.r, rc.g, rc.b, 255}}}};
        // Relies on scratch.path still holding the outline that drawPlainDab has just filled.
        c.fill(path, ringPaint);
    } else {
        ringPaint.shader = raster::Rgba8{rc.r, rc.g, rc.b, 255};
        tipPath(path, tip, dab.diameter, 1);
        raster::Path inner;
        // After the swap `inner` holds the full-size outline, and the scratch path is empty for
        // the smaller one.
        std::swap(inner, path);
        tipPath(path, tip, dab.diameter, 1 - kRingWidth * ring);
        inner.add_path(path);
        // With both outlines in one path, even-odd leaves the middle unfilled, so only the band
        // between them is painted.
        c.fill(inner, ringPaint, raster::FillRule::even_odd);
    }
}

}  // namespace

void drawPlainDab(RenderScratch& scratch, Canvas& c, const ResolvedBrushSettings& s, const Dab& dab,
                  const Surface* stampImage) {
    const BrushDefinition& d = s.definition();
    const DerivedBrushValues& v = s.derived();
    const bool ringed = d.burntEdges > 0 || d.wetEdges > 0;
    // The disc cache takes neither squash nor ring, so such dabs go the long way. A false result
    // from draw also falls through to the full drawing below.
    if (v.tip == TipShape::round && dab.blur > kMinBlur && dab.squash == 1 && !ringed &&
        scratch.softDiscs.draw(c, dab.x, dab.y, dab.diameter / 2, dab.blur, dab.color, dab.alpha,
                               v.dabMode)) {
        return;
    }
    c.save();
    c.concat(dabTransform(dab));
    raster::Paint paint = raster::Paint::solid(dab.color, static_cast<float>(dab.alpha));
    paint.mode = v.dabMode;
    paint.filter = blurFilter(dab.blur);
    const TipShape tip =
        v.tip == TipShape::image && stampImage == nullptr ? TipShape::round : v.tip;
    if (tip == TipShape::image) {
        const Surface& image = scratch.tinted(*stampImage, dab.color);
        // Each axis is scaled on its own to fill the dab's square: 64 pixels at diameter 16 give
        // 0.25, starting at -8. The max avoids dividing by zero.
        const double sx = dab.diameter / std::max(1, image.width());
        const double sy = dab.diameter / std::max(1, image.height());
        const Transform map =
            Transform::translation(-dab.diameter / 2, -dab.diameter / 2).pre_scale(sx, sy);
        c.draw_image(image.view(), map, paint);
        c.restore();
        return;
    }
    tipPath(scratch.path, tip, dab.diameter, 1);
    c.fill(scratch.path, paint);
    drawRing(scratch, c, s, dab, tip, paint);
    c.restore();
}

}  // namespace quillmoth::brush
