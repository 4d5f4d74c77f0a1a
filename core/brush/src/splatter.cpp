/*
 * Fills a scatter of small circles around the dab's place and a larger-scale core circle at the
 * place itself. One generator, seeded from the stroke and the dab, feeds the drop count, then four
 * draws per position and size plus one for opacity, then the core. The order of the draws is
 * therefore part of the picture: one draw added or moved changes everything after it.
 */
#include "splatter.hpp"

#include <algorithm>
#include <cmath>

#include "quillmoth/brush/brush_math.hpp"
#include "quillmoth/brush/brush_random.hpp"
#include "quillmoth/brush/brush_tuning.hpp"

namespace quillmoth::brush {

using namespace tuning;

void drawSplatter(RenderScratch& scratch, raster::Canvas& c, const ResolvedBrushSettings& s,
                  const Dab& dab, std::uint32_t strokeSeed) {
    const BrushDefinition& d = s.definition();
    // A negative amount clamps to 0 as well, so the dab ends here without drawing.
    const double l = std::clamp(d.textureAmount / 100, 0.0, 1.0);
    if (l <= 0) return;
    const std::uint32_t seed =
        random::mix(random::seededHash(strokeSeed, dab.seedX, dab.seedY, random::kSplatter) *
                    4294967295.0) ^
        strokeSeed;
    random::Mulberry32 g(seed);
    const double k =
        kSplatterRadiusFloor + kSplatterRadiusSpan * std::clamp(d.splatterRadius / 100, 0.0, 1.0);
    const double f = std::max(kMinSplatterScale, dab.diameter / kSplatterNominalDiameter);
    const double reach = kSplatterReach * f * k;
    const int count = std::max(
        kMinDrops,
        static_cast<int>(std::floor((kDropBaseCount + kDropRandomCount * g.next()) *
                                    kDropCountScale * l * std::max(kMinDropCountScale, f))));
    raster::Paint paint = raster::Paint::solid(dab.color, 1);
    paint.mode = s.derived().dabMode;
    // The scratch path is shared, so it is cleared before each circle; otherwise every fill would
    // repaint the earlier drops.
    raster::Path& path = scratch.path;
    for (int i = 0; i < count; ++i) {
        const double angle = 2 * math::kPi * g.next();
        const double gd = g.next();
        // Multiplying two draws crowds the drops inwards: 0.5 and 0.5 land at a quarter of the
        // reach.
        const double distance = gd * g.next() * reach;
        const double radius =
            std::max(kMinDropRadius,
                     (kDropBaseRadius + kDropRandomRadius * g.next() * (1 - distance / reach)) * f *
                         (kDropAmountFloor + kDropAmountSpan * l));
        paint.alpha =
            static_cast<float>(dab.alpha * (kDropBaseOpacity + kDropRandomOpacity * g.next()));
        path.clear();
        path.circle({dab.x + math::cos(angle) * distance, dab.y + math::sin(angle) * distance},
                    radius);
        c.fill(path, paint);
    }
    const double core = (kCoreBaseRadius + kCoreRandomRadius * g.next()) * f * k *
                        (kCoreAmountFloor + kCoreAmountSpan * l);
    paint.alpha = static_cast<float>(kCoreOpacity * dab.alpha);
    path.clear();
    path.circle({dab.x, dab.y}, core);
    c.fill(path, paint);
}

}  // namespace quillmoth::brush
