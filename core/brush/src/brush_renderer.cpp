/*
 * Draws strokes by choosing one of four modes and handing the points to the matching routine.
 * renderBrushStroke measures the whole path first and can therefore taper it; renderBrushIncrement
 * draws only what follows the state's segmentEndIndex, untapered, and returns the state for the
 * next call. The preview builds its own points and goes through renderBrushStroke. They share the
 * scratch buffers in Impl, so calls on one renderer must not overlap.
 */
#include "quillmoth/brush/brush_renderer.hpp"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "brush_layout.hpp"
#include "continuous_pieces.hpp"
#include "dab_places.hpp"
#include "dab_values.hpp"
#include "pencil_marks.hpp"
#include "quillmoth/brush/brush_math.hpp"
#include "quillmoth/brush/brush_random.hpp"
#include "quillmoth/brush/brush_tuning.hpp"
#include "render_scratch.hpp"
#include "run_stamps.hpp"

namespace quillmoth::brush {

using raster::Canvas;
using raster::Point;
using raster::Surface;

struct BrushRenderer::Impl : RenderScratch {};

namespace {

enum class Mode { continuousGrain, sizeTaper, continuous, dabs };

// The order of the tests decides. Moving grain at zero spacing comes first, then a taper that
// changes size alone, then plain round strokes that need no separate dabs; whatever is left is
// laid as dabs. Taper counts only for a full stroke, because an increment doesn't know where the
// stroke will end.
Mode chooseMode(const ResolvedBrushSettings& s, BrushImages images, bool full,
                std::size_t pointCount) {
    const BrushDefinition& d = s.definition();
    const DerivedBrushValues& v = s.derived();
    const bool grainImage = images.grain != nullptr;
    const bool stampImage = images.stamp != nullptr && v.tip == TipShape::image;
    const bool m = v.simpleRound(grainImage);
    const bool moving = v.movingGrain(grainImage);
    const bool taper = full && v.hasTaper;
    if (moving && d.spacing <= 0 && m && !stampImage) return Mode::continuousGrain;
    if (full && !stampImage && !moving && !v.texturizedGrain(grainImage) && taper &&
        v.taper.size > 0 && v.taper.opacity == 0 && v.tip == TipShape::round &&
        d.texture != "splatter" && pointCount >= 2) {
        return Mode::sizeTaper;
    }
    if (!moving && !stampImage && ((taper && m) || (d.spacing <= 0 && m))) {
        return Mode::continuous;
    }
    return Mode::dabs;
}

// Thins a long run of new points to about kThinnedPieces pieces of equal path length.
void thin(std::span<const StrokePoint> run, std::vector<StrokePoint>& out) {
    out.clear();
    double total = 0;
    for (std::size_t i = 1; i < run.size(); ++i) {
        total += std::sqrt((run[i].x - run[i - 1].x) * (run[i].x - run[i - 1].x) +
                           (run[i].y - run[i - 1].y) * (run[i].y - run[i - 1].y));
    }
    // At least one unit, so a short run is not cut into pieces smaller than that.
    const double step = std::max(1.0, total / tuning::kThinnedPieces);
    out.push_back(run.front());
    double walked = 0;
    // The first and last points are kept outside this loop, so the thinned run still meets the
    // runs before and after it.
    for (std::size_t i = 1; i + 1 < run.size(); ++i) {
        walked += std::sqrt((run[i].x - run[i - 1].x) * (run[i].x - run[i - 1].x) +
                            (run[i].y - run[i - 1].y) * (run[i].y - run[i - 1].y));
        if (walked >= step) {
            out.push_back(run[i]);
            walked = 0;
        }
    }
    out.push_back(run.back());
    if (out.size() < 2) out.assign(run.end() - 2, run.end());
}

}  // namespace

BrushRenderer::BrushRenderer() : impl_(std::make_unique<Impl>()) {}
// Defined here, where Impl is complete, because unique_ptr needs the full type to delete it.
BrushRenderer::~BrushRenderer() = default;
BrushRenderer::BrushRenderer(BrushRenderer&&) noexcept = default;
BrushRenderer& BrushRenderer::operator=(BrushRenderer&&) noexcept = default;

const raster::Surface& BrushRenderer::proceduralGrain(const BrushDefinition& definition) {
    return impl_->proceduralFor(definition);
}

BrushStrokeState BrushRenderer::renderBrushIncrement(Canvas* target,
                                                     std::span<const StrokePoint> points,
                                                     const BrushStrokeState& state,
                                                     const ResolvedBrushSettings& s,
                                                     BrushImages images) {
    if (target == nullptr || points.size() < 2) return state;
    // A negative index counts as 0 and one past the end as the last point. In the latter case
    // nothing is new and the state is returned as it came.
    const std::size_t from =
        std::min(static_cast<std::size_t>(std::max(0, state.segmentEndIndex)), points.size() - 1);
    if (from + 1 >= points.size()) return state;
    BrushStrokeState next = state;
    // Indexes the caller's list, not the thinned one, so the next call resumes at the right point.
    next.segmentEndIndex = static_cast<int>(points.size() - 1);
    Impl& im = *impl_;
    // Starts at the last point already drawn, so the new part joins the old. With segmentEndIndex
    // 3 and seven points the run covers 3 to 6, and 6 is stored.
    std::span<const StrokePoint> run = points.subspan(from);
    // Must outlive the drawing below, since run may become a view of it.
    std::vector<StrokePoint> thinned;
    if (run.size() > tuning::kMaxFramePoints) {
        thin(run, thinned);
        run = thinned;
    }
    const Mode mode = chooseMode(s, images, false, points.size());
    if (mode == Mode::continuousGrain) {
        // Without a grain source nothing is drawn, yet the returned state still moves past these
        // points.
        if (const Surface* grain = im.grainSource(s, images)) {
            drawContinuousGrain(im, *target, nullptr, s, run, 0, *grain, state.grainOffset,
                                state.strokeColorSeed, false);
        }
        return next;
    }
    if (mode == Mode::continuous) {
        drawContinuous(im, *target, s, run, 0, false, state.strokeColorSeed);
        return next;
    }
    // placeDabs appends, so places left from an earlier call would be drawn again.
    im.places.clear();
    next.distSinceStamp =
        layout::placeDabs(run, 0, s, images.grain != nullptr, false, state.distSinceStamp,
                          im.places, walkedArea(*target, s));
    // A run too short for a dab keeps the previous lastStamp and only adds to the carried
    // distance.
    if (!im.places.empty()) {
        const Point segment{run.back().x - run.front().x, run.back().y - run.front().y};
        drawPlaces(im, *target, nullptr, s, images, drawnArea(*target, s), state.lastStamp, segment,
                   state.strokeColorSeed, state.grainOffset, state.strokeSeed, false);
        next.lastStamp = im.places.back();
    }
    return next;
}

void BrushRenderer::renderBrushStroke(Canvas* target, std::span<const StrokePoint> input,
                                      const ResolvedBrushSettings& s, BrushImages images,
                                      const StrokeSeeds& seeds) {
    if (target == nullptr || input.empty()) return;
    Impl& im = *impl_;
    std::vector<StrokePoint>& points = im.scratchPoints;
    points.assign(input.begin(), input.end());
    // Works on the copy, because the input is read-only and taper needs progress along the
    // complete path.
    layout::measure(points);
    // Without a given seed the first position supplies one, so the same stroke renders the same
    // way again.
    const std::uint32_t seed =
        seeds.strokeSeed.value_or(random::seedFromPosition(points[0].x, points[0].y));
    const Mode mode = chooseMode(s, images, true, points.size());
    // A single point has no line to draw; here and in the continuous case it falls through to the
    // dabs, so a tap still leaves a mark.
    if (mode == Mode::continuousGrain && points.size() >= 2) {
        if (const Surface* grain = im.grainSource(s, images)) {
            drawContinuousGrain(im, *target, nullptr, s, points, 0, *grain, seeds.grainOffset,
                                seeds.strokeColorSeed, true);
        }
        return;
    }
    if (mode == Mode::sizeTaper) {
        drawSizeTaper(im, *target, s, points, seeds.strokeColorSeed);
        return;
    }
    if (mode == Mode::continuous && points.size() >= 2) {
        drawContinuous(im, *target, s, points, 0, true, seeds.strokeColorSeed);
        return;
    }
    im.places = layout::strokeDabs(points, s, images.grain != nullptr, walkedArea(*target, s));
    // The direction from first to last point; a lone point has none and gets the positive x axis.
    const Point segment = points.size() >= 2
                              ? Point{points.back().x - points[0].x, points.back().y - points[0].y}
                              : Point{1, 0};
    drawPlaces(im, *target, nullptr, s, images, drawnArea(*target, s), std::nullopt, segment,
               seeds.strokeColorSeed, seeds.grainOffset, seed, true);
}

raster::Surface BrushRenderer::renderBrushPreview(const ResolvedBrushSettings& settings,
                                                  BrushImages images) {
    using namespace tuning;
    const BrushDefinition& d = settings.definition();
    const bool stampPreview = d.useStampPreview;
    const int width = stampPreview ? kStampPreviewSide : kPreviewWidth;
    const int height = stampPreview ? kStampPreviewSide : kPreviewHeight;
    Surface out(width, height, raster::Rgba8{0xfa, 0xfa, 0xfa, 255});
    // Grows with the preview setting but is capped at a share of the shorter side, so that a large
    // brush still fits the picture.
    const double size =
        std::min(kPreviewBaseSize + std::clamp(d.previewStrokeSize, 0.0, 100.0) * kPreviewSizeScale,
                 std::min(width, height) * (stampPreview ? kStampPreviewMaxSize : kPreviewMaxSize));
    ToolValues tool = settings.tool();
    tool.size = size;
    // Built anew instead of changing the size in place, because the derived values are computed in
    // the constructor.
    const ResolvedBrushSettings s(d, tool);
    std::vector<StrokePoint> points;
    if (stampPreview) {
        StrokePoint p;
        p.x = width / 2.0;
        p.y = height / 2.0;
        p.pressure = 1;
        p.opacityPressure = 1;
        points.push_back(p);
    } else {
        for (int i = 0; i < kPreviewPoints; ++i) {
            const double a = i / static_cast<double>(kPreviewPoints - 1);
            // Rises from 0 at the start to 1 in the middle and back, so pressure and tilt peak at
            // the centre of the sample stroke.
            const double swell = math::sin(math::kPi * a);
            StrokePoint p;
            p.x = kPreviewMargin + a * (width - 2 * kPreviewMargin);
            p.y = height / 2.0 +
                  math::sin(kPreviewWaves * math::kPi * a) * kPreviewWaveHeight * height;
            p.pressure =
                d.pressureSensitivity ? kPreviewPressure + kPreviewPressureSwell * swell : 1;
            // When left unset, opacity pressure falls back to the ordinary pressure in dabPointOf.
            if (d.pressureOpacitySensitivity) {
                p.opacityPressure = kPreviewOpacityPressure + kPreviewOpacitySwell * swell;
            }
            // The cosine term is 1 at both ends and in the middle and 0 at the quarter points, so
            // the sample shows slow and fast stretches.
            p.velocity =
                kPreviewBaseSpeed + kPreviewSpeedSwing * std::fabs(math::cos(2 * math::kPi * a));
            p.tiltMagnitude = d.tiltSize > 0 || d.tiltOpacity > 0 ? kPreviewTilt * swell : 0.0;
            points.push_back(p);
        }
    }
    Canvas canvas(out.view());
    renderBrushStroke(&canvas, points, s, images, {});
    return out;
}

raster::PixelRect BrushRenderer::renderPencilMarks(Canvas* target,
                                                   std::span<const StrokePoint> points,
                                                   const ResolvedBrushSettings& pencil,
                                                   std::size_t first) {
    if (target == nullptr || points.empty()) return {};
    return drawPencilMarks(*impl_, *target, points, pencil, first);
}

}  // namespace quillmoth::brush
