/*
 * Turns the places along a stroke into stamps. drawPlaces walks scratch.places in order, takes the
 * path's direction from the neighbouring places, and spreads a place into rows and repeated
 * stamps, filling one Dab per stamp. drawDab then hands that Dab to the splatter, grain or plain
 * renderer, which work in the shared RenderScratch. Random shifts, turns and flips are hashed from
 * positions, so skipping a place outside the drawn area does not disturb the values of later ones.
 */
#include "dab_places.hpp"

#include <algorithm>
#include <cmath>

#include "brush_layout.hpp"
#include "dab_values.hpp"
#include "grain_stamp.hpp"
#include "plain_dab.hpp"
#include "quillmoth/brush/brush_color.hpp"
#include "quillmoth/brush/brush_math.hpp"
#include "quillmoth/brush/brush_random.hpp"
#include "quillmoth/brush/brush_tuning.hpp"
#include "splatter.hpp"

namespace quillmoth::brush {

using raster::Canvas;
using raster::Point;
using raster::Surface;
using namespace tuning;

namespace {

constexpr double kPi = math::kPi;

// The edges count as inside, and a NaN coordinate counts as outside.
bool inside(const raster::Rect& r, double x, double y) {
    return x >= r.x0 && x <= r.x1 && y >= r.y0 && y <= r.y1;
}

// One stamp: a splatter, a grain stamp where the brush has grain and the scratch stays bounded,
// else a plain dab.
void drawDab(RenderScratch& scratch, Canvas& c, Canvas* tint, const ResolvedBrushSettings& s,
             const Dab& dab, BrushImages images, const std::optional<Point>& grainOffset,
             std::uint32_t strokeSeed) {
    // Written as a negated comparison so that a NaN alpha is dropped along with zero and negative
    // ones.
    if (!(dab.alpha > 0)) return;
    const DerivedBrushValues& v = s.derived();
    if (v.splatter) {
        drawSplatter(scratch, c, s, dab, strokeSeed);
        return;
    }
    const bool grainImage = images.grain != nullptr;
    const bool moving = v.movingGrain(grainImage);
    const bool texturized = v.texturizedGrain(grainImage);
    // The larger of the two blurs dabMask may choose, so this side is at least the mask's side
    // before rounding up. Diameter 100 with a winning blur of 10 gives 2 * (50 + 10 + 2) = 124.
    const double side =
        2 * (dab.diameter / 2 + std::max(dab.blur, kMaskBlurOfDiameter * dab.diameter) + 2);
    if ((moving || texturized) && side * side <= kMaxScratchPixels) {
        const Surface* grain = scratch.grainSource(s, images);
        // A missing or empty grain falls through to the plain dab, so the stamp still appears.
        if (grain != nullptr && !grain->empty()) {
            // dabMask has to run first: drawGrainStamp reads scratch.mask and needs the origin
            // returned here.
            const Point origin = dabMask(scratch, s, dab, images.stamp);
            drawGrainStamp(scratch, c, tint, s, dab, *grain, origin, grainOffset, texturized);
            return;
        }
    }
    drawPlainDab(scratch, c, s, dab, images.stamp);
}

// The direction of the path at place p from its neighbours.
Point tangentAt(const DabPoint& p, const DabPoint* prev, const DabPoint* next,
                const std::optional<Point>& segment) {
    // With both neighbours the direction spans them, which smooths corners. If the two coincide,
    // unitVector gives (1, 0).
    if (prev && next) return unitVector(next->x - prev->x, next->y - prev->y);
    if (next) return unitVector(next->x - p.x, next->y - p.y);
    if (prev) return unitVector(p.x - prev->x, p.y - prev->y);
    // Reached by a lone place with no place before it, where the segment is the remaining source
    // of direction.
    if (segment) return unitVector(segment->x, segment->y);
    return {1, 0};
}

// The random shift of a row's stamps around (rx, ry), along and across the tangent t.
Point jitterAt(const BrushDefinition& d, double size, std::uint32_t strokeSeed, double rx,
               double ry, Point t) {
    if (!(d.jitter > 0)) return {0, 0};
    // Jitter is a percentage of the brush size: 50 on size 40 gives a radius of 20.
    const double radius = d.jitter / 100 * size;
    const double theta = 2 * kPi * random::seededHash(strokeSeed, rx, ry, random::kJitterAngle);
    // The square root spreads evenly distributed hashes evenly over the disc's area; without it
    // stamps would crowd the centre. A hash of 0.25 lands at half the radius.
    const double dist =
        std::sqrt(random::seededHash(strokeSeed, rx, ry, random::kJitterRadius)) * radius;
    const double along = math::cos(theta) * dist;
    const double side = math::sin(theta) * dist;
    return {t.x * along - t.y * side, t.y * along + t.x * side};
}

// The stamp's rotation: following the path as `shapeRotation` asks, plus its random turns.
double stampRotation(const ResolvedBrushSettings& s, const DabPoint& p, const Dab& dab,
                     double follow) {
    const BrushDefinition& d = s.definition();
    double rot = follow;
    if (d.rotationJitter > 0) {
        // kPi / 90 is two degrees, so a hash of 0.5 with a rotationJitter of 30 turns the stamp by
        // 30 degrees.
        rot += random::signedHash(dab.seedX, dab.seedY, random::kRotationJitter) *
               d.rotationJitter * kPi / 90;
    }
    if (d.scatter > 0) {
        rot += random::signedHash(dab.seedX, dab.seedY, random::kScatter) * d.scatter * kPi / 90;
    }
    if (s.derived().tip == TipShape::flat && d.rotateStamp90) rot += kPi / 2;
    // A tilt of 0.5 adds 45 degrees.
    if (d.tiltAzimuth && p.tilt > 0) rot += p.tilt * kPi / 2;
    return rot;
}

}  // namespace

void drawPlaces(RenderScratch& scratch, Canvas& c, Canvas* tint, const ResolvedBrushSettings& s,
                BrushImages images, const raster::Rect& drawn,
                const std::optional<DabPoint>& before, const std::optional<Point>& segment,
                const std::optional<Point>& strokeColorSeed,
                const std::optional<Point>& grainOffset, std::uint32_t strokeSeed, bool withTaper) {
    const BrushDefinition& d = s.definition();
    const DerivedBrushValues& v = s.derived();
    const bool grainImage = images.grain != nullptr;
    const double size = s.derived().size;
    const double base = layout::baseSpacing(s, grainImage);
    // p, prev and next point into this vector, so nothing called from the loop may resize it.
    const std::vector<DabPoint>& places = scratch.places;
    std::optional<Point> prevTangent;
    // The first place anchors the grain's depth bands, even when it lies outside the drawn area
    // itself.
    const Point origin = places.empty() ? Point{} : Point{places[0].x, places[0].y};
    for (std::size_t i = 0; i < places.size(); ++i) {
        const DabPoint& p = places[i];
        const DabPoint* prev = i > 0 ? &places[i - 1] : (before ? &*before : nullptr);
        const DabPoint* next = i + 1 < places.size() ? &places[i + 1] : nullptr;
        const Point t = tangentAt(p, prev, next, segment);
        if (!inside(drawn, p.x, p.y)) {
            // A skipped place still records its tangent, so the next stamp measures its turn from
            // its true neighbour.
            prevTangent = t;
            continue;
        }
        const DabScale scale = dabScaleAt(s, p, withTaper);
        const double diameter = layout::dabDiameter(s, p.pressure, scale.size);
        const double q = std::clamp(p.opacityPressure, 0.0, 1.0);
        const double alpha = dabAlpha(s, q, scale.opacity);
        const double angle = math::atan2(t.y, t.x);
        const double u = std::clamp(d.shapeRotation / 100, -1.0, 1.0);
        // Positive values follow the path in part: 50 on a path at 90 degrees gives 45. Negative
        // values start from the opposite direction: -100 on a path at 0 degrees gives 180.
        const double follow = u > 0 ? angle * u : u < 0 ? (angle + kPi) * -u : 0;
        for (int row = 0; row < v.rows; ++row) {
            double across = 0;
            double alongShift = 0;
            if (v.rows > 1) {
                // Centres the rows on the path: three rows at size 20 and rowSpacing 100 sit at
                // -20, 0 and 20.
                across = (row - (v.rows - 1) / 2.0) * size * d.rowSpacing / 100;
                if (row % 2 == 1) alongShift = d.rowOffset / 100 * base / 2;
            }
            const double rx = p.x + t.x * alongShift - t.y * across;
            const double ry = p.y + t.y * alongShift + t.x * across;
            const int count = stampCountAt(s, rx, ry);
            // Taken once per row, so the row's repeated stamps share a centre and differ through
            // their seeds.
            const Point jitter = jitterAt(d, size, strokeSeed, rx, ry, t);
            for (int j = 0; j < count; ++j) {
                Dab dab;
                dab.x = rx + jitter.x;
                dab.y = ry + jitter.y;
                dab.seedX = rx + kStampSeedStepX * j;
                dab.seedY = ry + kStampSeedStepY * j;
                dab.diameter = diameter;
                // stampRotation reads the seeds, so they must be set before this call.
                dab.rotation = stampRotation(s, p, dab, follow);
                dab.flipX =
                    d.stampFlipX && random::signedHash(dab.seedX, dab.seedY, random::kFlipX) >= 0;
                dab.flipY =
                    d.stampFlipY && random::signedHash(dab.seedX, dab.seedY, random::kFlipY) >= 0;
                dab.squash = squashAt(s, p.opacityPressure);
                dab.blur = layout::dabBlur(s, diameter);
                dab.alpha = alpha;
                ColorInputs colors{strokeColorSeed, Point{dab.x, dab.y}, p.pressure,
                                   p.opacityPressure, true};
                // The fill colour uses the jittered centre. The inputs are then changed for
                // strokeColor, which uses the seed position without grain lightening, so the order
                // of these steps matters.
                dab.color = brushColor(s, colors);
                colors.stampPosition = Point{dab.seedX, dab.seedY};
                colors.grainLightening = false;
                dab.strokeColor = brushColor(s, colors);
                dab.tx = t.x;
                dab.ty = t.y;
                dab.prevTangent = prevTangent;
                dab.point = p;
                dab.origin = origin;
                drawDab(scratch, c, tint, s, dab, images, grainOffset, strokeSeed);
            }
        }
        prevTangent = t;
    }
}

}  // namespace quillmoth::brush
