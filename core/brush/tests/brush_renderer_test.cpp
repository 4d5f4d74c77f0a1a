/*
 * Builds brush settings from small JSON records, draws short synthetic strokes on in-memory
 * surfaces and checks the result at several levels: dab placement and stroke measurements, colour
 * and random helpers, paper grain, then whole rendered pixels. Strokes come mostly from line(),
 * which sends its points through appendBrushPoint, because placement, tapers and speed read the
 * measurements stored there. Rendering tests hold two drawings of the same stroke against each
 * other, so both must get the same seeds, and frame-by-frame drawing must pass each returned state
 * into the next call.
 */
#include "quillmoth/brush/brush_renderer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "quillmoth/brush/brush_color.hpp"
#include "quillmoth/brush/brush_math.hpp"
#include "quillmoth/brush/brush_random.hpp"
#include "quillmoth/brush/brush_stroke.hpp"

namespace qb = quillmoth::brush;
namespace qr = quillmoth::raster;
using qb::OrderedJson;

namespace {

// Parses a record and resolves it, so a test names just the keys it is about. Everything else is
// whatever resolveBrushSettings fills in, which means a changed default can move results here
// without any record changing.
qb::ResolvedBrushSettings settings(const char* record) {
    return qb::resolveBrushSettings(OrderedJson::parse(record));
}

// Spaces n points evenly from start to end, both included, 16 ms apart. With n = 3 and x from 0 to
// 100 the points lie at 0, 50 and 100. They go through appendBrushPoint rather than straight into
// the vector, so that arc length, progress and, where the definition asks for it, velocity are
// filled in.
std::vector<qb::StrokePoint> line(double x0, double y0, double x1, double y1, int n,
                                  const qb::BrushDefinition& d) {
    std::vector<qb::StrokePoint> points;
    for (int i = 0; i < n; ++i) {
        // A single point would give 0 / 0 here, so it is placed at the start instead.
        const double t = n == 1 ? 0 : static_cast<double>(i) / (n - 1);
        qb::StrokePoint p;
        p.x = x0 + (x1 - x0) * t;
        p.y = y0 + (y1 - y0) * t;
        p.time = 16.0 * i;
        qb::appendBrushPoint(points, p, d);
    }
    return points;
}

// Counts pixels with any alpha at all, so even the faintest edge of a dab is included. On a
// surface with a non-transparent background each pixel counts, painted or not.
int paintedPixels(const qr::Surface& s) {
    int n = 0;
    for (int y = 0; y < s.height(); ++y) {
        for (int x = 0; x < s.width(); ++x) n += s.pixel(x, y).a > 0 ? 1 : 0;
    }
    return n;
}

// Spacing is a percentage of the size: 100 % of 20 is a step of 20. The first dab comes one step
// after the first point, not on it, so 100 pixels hold dabs at 20, 40, 60, 80 and 100. The last
// one lands on the end point itself and no extra end dab may be added there.
TEST(BrushLayout, DabsLieOneSpacingApartFromTheFirstPoint) {
    const auto s = settings(R"({"spacing":100,"size":20})");
    const auto points = line(0, 0, 100, 0, 2, s.definition());
    const auto dabs = qb::dabPlacements(points, s, false);
    ASSERT_EQ(dabs.size(), 5U);
    for (std::size_t i = 0; i < dabs.size(); ++i) {
        EXPECT_NEAR(dabs[i].x, 20.0 * static_cast<double>(i + 1), 1e-9);
        EXPECT_NEAR(dabs[i].y, 0, 1e-9);
    }
}

// With a step of 20 a quarter spacing is 5. A stroke of 83 has its last regular dab at 80 and a
// rest of 3, so it stays at 4 dabs; at 86 the rest is 6 and a fifth is added. At length 10 no
// regular dab fits, and the rest of 10 gives the only one.
TEST(BrushLayout, EndDabOnlyBeyondAQuarterSpacing) {
    const auto s = settings(R"({"spacing":100,"size":20})");
    struct Case {
        double end;
        std::size_t dabs;
    };
    for (const Case c : {Case{83, 4}, Case{86, 5}, Case{10, 1}, Case{0, 1}}) {
        const auto points = line(0, 0, c.end, 0, 2, s.definition());
        EXPECT_EQ(qb::dabPlacements(points, s, false).size(), c.dabs) << c.end;
    }
    // A stroke of one point, like one of zero length, still leaves a dab, and it sits exactly on
    // the point. Otherwise a tap would draw nothing.
    std::vector<qb::StrokePoint> one(1);
    one[0].x = 7;
    const auto single = qb::dabPlacements(one, s, false);
    ASSERT_EQ(single.size(), 1U);
    EXPECT_EQ(single[0].x, 7);
}

// Covers the values that appendBrushPoint derives. The path runs 30 right and then 10 down, so it
// is 40 long.
TEST(BrushLayout, AppendingPointsMeasuresTheStroke) {
    qb::BrushDefinition d;
    d.speedSize = 50;
    std::vector<qb::StrokePoint> points;
    qb::StrokePoint p;
    p.time = 0;
    qb::appendBrushPoint(points, p, d);
    p.x = 30;
    p.time = 10;
    qb::appendBrushPoint(points, p, d);
    p.x = 30;
    p.y = 10;
    p.time = 20;
    qb::appendBrushPoint(points, p, d);
    EXPECT_DOUBLE_EQ(points[2].arcLength, 40);
    // Progress is a share of the whole length, so each appended point changes it for the earlier
    // ones: the second point was the end of the stroke until the third made it 30 / 40 = 0.75.
    EXPECT_DOUBLE_EQ(points[1].strokeProgress, 0.75);
    EXPECT_DOUBLE_EQ(points[2].strokeProgress, 1);
    ASSERT_TRUE(points[1].velocity && points[2].velocity);
    // 30 pixels in 10 ms are 3000 px/s. The first measured speed is taken as it is, since there is
    // nothing earlier to smooth it with.
    EXPECT_DOUBLE_EQ(*points[1].velocity, 3000);
    // Smoothed towards the new raw speed (1000 px/s) over 10 ms.
    EXPECT_NEAR(*points[2].velocity, 3000 + (1000 - 3000) * (1 - std::exp(-10.0 / 120)), 1e-6);
    // Without speed dynamics no velocity is made up.
    std::vector<qb::StrokePoint> plain;
    qb::appendBrushPoint(plain, p, qb::BrushDefinition{});
    p.x = 50;
    qb::appendBrushPoint(plain, p, qb::BrushDefinition{});
    EXPECT_FALSE(plain[1].velocity);
}

// Full jitter on a count of 5 must reach down to 1 but stop at 4; the full 5 appears only without
// jitter. The 500 positions are there so that both ends of the range really turn up. The count
// depends on the position, so the same place gives the same count on a redraw.
TEST(BrushLayout, CountJitterNeverReachesTheFullCount) {
    const auto s = settings(R"({"stampCount":5,"stampCountJitter":100})");
    int low = 99;
    int high = 0;
    for (int i = 0; i < 500; ++i) {
        const int c = qb::stampCountAt(s, i * 3.7, i * 1.3);
        low = std::min(low, c);
        high = std::max(high, c);
    }
    EXPECT_EQ(low, 1);
    EXPECT_EQ(high, 4);
    EXPECT_EQ(qb::stampCountAt(settings(R"({"stampCount":5})"), 3, 4), 5);
}

TEST(BrushDynamics, TaperAndFalloff) {
    // The start zone covers the first half of the stroke. At progress 0 the size is held at 0.001
    // instead of reaching zero. At 0.25, halfway through the zone, it is already 0.75, which is 1
    // - 0.5², so the size rises quickly at first. Beyond the zone it is 1.
    const auto s = settings(
        R"({"pressureTaperStart":50,"pressureTaperSize":100,"pressureTaperOpacity":0,"pressureTaperTip":0})");
    EXPECT_DOUBLE_EQ(qb::taperAt(s, 0).size, 0.001);
    EXPECT_DOUBLE_EQ(qb::taperAt(s, 0.25).size, 0.75);
    EXPECT_DOUBLE_EQ(qb::taperAt(s, 0.75).size, 1);
    // A tip of 100 cancels the size taper altogether, even at the very start of the stroke where
    // the pointed tip is thinnest.
    const auto blunt = settings(
        R"({"pressureTaperStart":50,"pressureTaperSize":100,"pressureTaperOpacity":0,"pressureTaperTip":100})");
    EXPECT_NEAR(qb::taperAt(blunt, 0).size, 1, 1e-12);
    EXPECT_NEAR(qb::taperAt(blunt, 0.3).size, 1, 1e-12);
    // Opacity tapers linearly: 0.1 into a zone of 0.4 gives 0.25. The end zone mirrors the start,
    // so 0.9 gives the same value, and 0.5 lies in neither zone. The record needs the non-pressure
    // taperInput for these fields to be used.
    const auto both = settings(
        R"({"nonPressureTaperStart":40,"nonPressureTaperEnd":40,"nonPressureTaperOpacity":100,"taperInput":"non-pressure"})");
    EXPECT_DOUBLE_EQ(qb::taperAt(both, 0.5).opacity, 1);
    EXPECT_DOUBLE_EQ(qb::taperAt(both, 0.1).opacity, 0.25);
    EXPECT_DOUBLE_EQ(qb::taperAt(both, 0.9).opacity, 0.25);

    const auto overlapping = settings(
        R"({"nonPressureTaperStart":60,"nonPressureTaperEnd":60,"nonPressureTaperOpacity":100,"nonPressureTaperSize":0,"taperInput":"non-pressure"})");
    // Start and end zones overlap in the middle: the smaller factor wins.
    EXPECT_DOUBLE_EQ(qb::taperAt(overlapping, 0.45).opacity, 0.75);
    // At 0.45 the start zone gives 0.45 / 0.6 = 0.75 and the end zone 0.55 / 0.6, about 0.92. Size
    // stays whole because this record sets its taper amount to 0, so opacity and size can be
    // tapered independently.
    EXPECT_DOUBLE_EQ(qb::taperAt(overlapping, 0.45).size, 1);

    // Full falloff at half the stroke gives 0.5⁵ = 0.03125. The last argument of dabScaleAt
    // switches falloff on; with false the same dab keeps its full opacity.
    const auto fading = settings(R"({"falloff":100})");
    qb::DabPoint p;
    p.progress = 0.5;
    EXPECT_NEAR(qb::dabScaleAt(fading, p, true).opacity, 0.03125, 1e-12);
    EXPECT_DOUBLE_EQ(qb::dabScaleAt(fading, p, false).opacity, 1);
}

// Jitter may leave a hue outside 0 to 360, and hslToRgb is what brings it back into the circle.
// For -30 that is 330, halfway between magenta and red, where blue is 127.5 and rounds to 128.
TEST(BrushColor, HueJitterWrapsAroundTheCircle) {
    EXPECT_EQ(qb::hslToRgb({-30, 100, 50}), qb::hslToRgb({330, 100, 50}));
    EXPECT_EQ(qb::hslToRgb({-30, 100, 50}), (qr::Rgb8{255, 0, 128}));
    EXPECT_EQ(qb::hslToRgb({390, 100, 50}), qb::hslToRgb({30, 100, 50}));
    const qb::Hsl red = qb::rgbToHsl({255, 0, 0});
    EXPECT_DOUBLE_EQ(red.h, 0);
    EXPECT_DOUBLE_EQ(red.s, 100);
    EXPECT_DOUBLE_EQ(red.l, 50);
    // A position whose hash pushes the hue below zero comes back near the top of the circle.
    for (int i = 0; i < 50; ++i) {
        const double x = i * 1.7;
        // Only a clearly negative hash is of use: a jitter of 20 spans 20 % of 180 degrees, so a
        // hash between -1 and -0.5 shifts red by -36 to -18. The first such position decides the
        // test, and running out of positions is a failure rather than a silent pass.
        if (qb::random::signedHash(x, 0, 10) > -0.5) continue;
        const qb::Hsl out = qb::jitterColor(red, {20, 0, 0, 0}, x, 0, 10);
        EXPECT_GT(out.h, -36.0001);
        EXPECT_LT(out.h, -17.9999);
        const qr::Rgb8 rgb = qb::hslToRgb(out);
        EXPECT_EQ(rgb.g, 0) << x;  // between magenta and red: the hue wrapped to 270..360
        EXPECT_GT(rgb.b, 0) << x;
        return;
    }
    FAIL() << "no position with a strongly negative hash";
}

// Hashes must depend on nothing but their arguments, since redraws and later frames look up the
// same positions again. A different last argument gives an independent value for the same place.
TEST(BrushRandom, SourcesAreStable) {
    EXPECT_DOUBLE_EQ(qb::random::hash(3, 4, 1), qb::random::hash(3, 4, 1));
    EXPECT_NE(qb::random::hash(3, 4, 1), qb::random::hash(3, 4, 2));
    EXPECT_GE(qb::random::seededHash(7, 1, 2, 3), 0);
    EXPECT_LT(qb::random::seededHash(7, 1, 2, 3), 1);
    // The integer mix of a whole number is the two-round multiply-xorshift of it.
    std::uint32_t t = 12345;
    // Unsigned 32-bit arithmetic wraps on overflow, which the mix relies on; a signed type would
    // make the product undefined.
    for (int i = 0; i < 2; ++i) t = (t ^ (t >> 16)) * 0x45D9F3BU;
    EXPECT_EQ(qb::random::mix(12345), t ^ (t >> 16));
    // Mulberry32 from seed 0 (first value of the reference generator).
    qb::random::Mulberry32 g(0);
    EXPECT_NEAR(g.next(), 0.26642920868471265, 1e-15);
    // The brush's own math functions have to agree with the true values closely. The second
    // quadrant is used for atan2 because a plain arctangent of y / x would land in the wrong one.
    EXPECT_NEAR(qb::math::atan2(1, -1), 3 * qb::math::kPi / 4, 1e-15);
    EXPECT_NEAR(qb::math::log(10), std::log(10), 1e-15);
    EXPECT_NEAR(qb::math::pow(0.5, 5), 0.03125, 1e-15);
}

// The noise value n of a pixel decides whether it is erased, and the limit rises with lightness:
// below 0.06 for black, below 0.84 for white. At n = 0.5 black therefore keeps its alpha of 200,
// while white is cleared. The white strip stores 200 in each channel because colours are
// premultiplied by alpha.
TEST(PaperGrain, ErosionThresholds) {
    // Every pixel of a pure black and a pure white strip, checked against its noise value.
    qr::Surface black(64, 1, {0, 0, 0, 200});
    qr::Surface white(64, 1, {200, 200, 200, 200});
    qb::erodePaperGrain(black.view(), {0, 0, 64, 1}, 1);
    qb::erodePaperGrain(white.view(), {0, 0, 64, 1}, 1);
    int blackCleared = 0;
    int whiteCleared = 0;
    for (int x = 0; x < 64; ++x) {
        // Uses the brush's own sine, not the standard one: multiplying by 43758.5453 and keeping
        // the fraction magnifies the smallest difference, and a value near a limit could fall on
        // the other side. The second term uses x >> 1, so neighbouring pixels share it in pairs.
        const double n = 0.6 * qb::math::frac(qb::math::sin(x * 127.1) * 43758.5453) +
                         0.4 * qb::math::frac(qb::math::sin((x >> 1) * 63.7) * 21341.8);
        const qr::Rgba8 b = black.pixel(x, 0);
        const qr::Rgba8 w = white.pixel(x, 0);
        if (n < 0.06) {
            EXPECT_EQ(b.a, 0);
            ++blackCleared;
        } else {
            EXPECT_EQ(b.a, 200);
        }
        if (n < 0.84) {
            EXPECT_EQ(w.a, 0);
            ++whiteCleared;
        } else {
            EXPECT_EQ(w.a, 176);  // floor(200 × 0.88)
        }
    }
    EXPECT_GT(whiteCleared, blackCleared);
    // Strength 0 must leave each byte alone, and a rectangle ending at -40 has no pixel in common
    // with the surface, so it must be clipped away before any memory is touched.
    qr::Surface untouched(4, 4, {0, 0, 0, 255});
    qb::erodePaperGrain(untouched.view(), {0, 0, 4, 4}, 0);
    EXPECT_EQ(untouched, qr::Surface(4, 4, {0, 0, 0, 255}));
    qb::erodePaperGrain(untouched.view(), {-50, -50, 10, 10}, 1);  // outside: nothing
    EXPECT_EQ(untouched, qr::Surface(4, 4, {0, 0, 0, 255}));
}

// Each missing ingredient is tried in turn: no canvas, no points, too few points for a segment,
// and no opacity. The increments must also hand back a state whose segment index is still 0, so
// that the next frame starts from the first point and loses nothing.
TEST(BrushRenderer, NothingWithoutATargetOrPoints) {
    qb::BrushRenderer renderer;
    const auto s = settings(R"({"spacing":30})");
    const auto points = line(0, 0, 50, 0, 4, s.definition());
    renderer.renderBrushStroke(nullptr, points, s);
    const qb::BrushStrokeState state = qb::createBrushStrokeState(&s, std::nullopt, 5);
    const qb::BrushStrokeState after = renderer.renderBrushIncrement(nullptr, points, state, s);
    EXPECT_EQ(after.segmentEndIndex, 0);
    qr::Surface surface(64, 64);
    qr::Canvas canvas(surface.view());
    renderer.renderBrushStroke(&canvas, {}, s);
    EXPECT_EQ(renderer.renderBrushIncrement(&canvas, std::span(points).first(1), state, s)
                  .segmentEndIndex,
              0);
    const auto transparent = settings(R"({"opacity":0,"spacing":30})");
    renderer.renderBrushStroke(&canvas, points, transparent);
    EXPECT_EQ(paintedPixels(surface), 0);
}

// Covers both drawing styles, stamped dabs and the continuous line of spacing 0. Size 10 around
// (20, 20) reaches 5 pixels each way, so the centre is well covered and pixels 8 away stay empty.
TEST(BrushRenderer, OnePointLeavesOneDabOrOneDisc) {
    qb::BrushRenderer renderer;
    for (const char* record :
         {R"({"spacing":50,"size":10,"tipShape":"square"})", R"({"spacing":0,"size":10})"}) {
        const auto s = settings(record);
        qr::Surface surface(40, 40);
        qr::Canvas canvas(surface.view());
        std::vector<qb::StrokePoint> one(1);
        one[0].x = 20;
        one[0].y = 20;
        renderer.renderBrushStroke(&canvas, one, s);
        EXPECT_GT(surface.pixel(20, 20).a, 200) << record;
        EXPECT_EQ(surface.pixel(20, 28).a, 0) << record;
        EXPECT_EQ(surface.pixel(28, 20).a, 0) << record;
    }
}

// A stroke drawn frame by frame and the same stroke redrawn in full give the same pixels when
// the full render adds no end dab and nothing depends on a dab's neighbours.
TEST(BrushRenderer, IncrementalFramesMatchTheFullRedraw) {
    const auto s = settings(
        R"({"spacing":25,"size":16,"hardness":100,"randomOpacity":40,"stampCount":3,"stampCountJitter":60,"colorHueJitter":30,"color":"#3366cc"})");
    // The numbers are chosen so that no end dab arises: 25 % of 16 is a step of 4, and the length
    // of 100 holds exactly 25 steps.
    const auto points = line(10, 30, 110, 30, 41, s.definition());
    qb::BrushRenderer renderer;
    qr::Surface full(128, 64);
    qr::Canvas fullCanvas(full.view());
    // One state supplies the grain offset and both seeds for the full and the incremental drawing.
    // With separate seeds, jitter in colour, opacity and count would differ and the comparison
    // would mean nothing.
    const qb::BrushStrokeState state0 = qb::createBrushStrokeState(&s, std::nullopt, 99);
    renderer.renderBrushStroke(&fullCanvas, points, s, {},
                               {state0.grainOffset, state0.strokeColorSeed, state0.strokeSeed});
    EXPECT_GT(paintedPixels(full), 300);

    qr::Surface frames(128, 64);
    qr::Canvas frameCanvas(frames.view());
    qb::BrushStrokeState state = state0;
    // Frames end after 2, 7, 12 and so on up to 37 points, each given the whole stroke so far. The
    // state tells the renderer where the last frame stopped. The call after the loop draws the
    // remaining four points, which brings the index to 40, the last point.
    for (std::size_t end = 2; end <= points.size(); end += 5) {
        state = renderer.renderBrushIncrement(&frameCanvas, std::span(points).first(end), state, s);
    }
    state = renderer.renderBrushIncrement(&frameCanvas, points, state, s);
    EXPECT_EQ(state.segmentEndIndex, 40);
    int differing = 0;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 128; ++x) {
            if (frames.pixel(x, y) != full.pixel(x, y)) {
                // Reports at most five pixels in detail; the total is checked afterwards.
                if (differing < 5) {
                    ADD_FAILURE() << x << "," << y << " " << int(frames.pixel(x, y).a) << " vs "
                                  << int(full.pixel(x, y).a);
                }
                ++differing;
            }
        }
    }
    EXPECT_EQ(differing, 0);

    // The renderer has drawn other strokes in between, so this shows that nothing it keeps from
    // them changes a later result.
    qr::Surface again(128, 64);
    qr::Canvas againCanvas(again.view());
    renderer.renderBrushStroke(&againCanvas, points, s, {},
                               {state0.grainOffset, state0.strokeColorSeed, state0.strokeSeed});
    EXPECT_EQ(again, full);
}

// Parts of a stroke that cannot reach the target are skipped: a window onto the surface must get
// exactly the pixels the whole surface gets there, in every mode and frame by frame.
TEST(BrushRenderer, AWindowGetsTheSamePixelsAsTheWholeSurface) {
    const char* records[] = {
        R"({"spacing":0,"size":18,"hardness":40})",
        R"({"spacing":12,"size":20,"hardness":70,"jitter":30,"randomSize":50,"colorHueJitter":40})",
        R"({"spacing":30,"size":14,"texture":"splatter","textureAmount":70})",
        R"({"spacing":8,"size":22,"texture":"grain","grainDepthJitter":50})",
        R"({"spacing":0,"size":20,"texture":"grain","grainMode":"moving"})",
        R"({"spacing":20,"size":16,"stampRows":3,"rowSpacing":90,"stampCount":3})",
    };
    const qr::PixelRect window{150, 70, 70, 50};
    for (const char* record : records) {
        SCOPED_TRACE(record);
        const auto s = settings(record);
        std::vector<qb::StrokePoint> points;
        // Points run from x = -2000 to 2290 in steps of 110, far beyond the surface on both sides.
        // Most of the stroke can thus be skipped, while only a few segments cross the window.
        // Varying height and pressure keeps neighbouring segments from looking alike.
        for (int i = 0; i < 40; ++i) {
            qb::StrokePoint p;
            p.x = -2000 + 110.0 * i;
            p.y = 60 + 50 * std::sin(i * 0.7);
            p.pressure = 0.2 + 0.8 * std::fabs(std::sin(i * 0.3));
            p.time = 16.0 * i;
            qb::appendBrushPoint(points, p, s.definition());
        }
        const qb::BrushStrokeState start = qb::createBrushStrokeState(&s, std::nullopt, 7);
        // Step 0 means one full render, step 3 means increments of three points each.
        for (const int frame : {0, 3}) {
            const auto draw = [&](qr::Surface& surface, qr::PixelRect at) {
                qb::BrushRenderer renderer;
                qr::Canvas canvas(surface.view());
                // The canvas is shifted so that the window's corner falls on pixel (0, 0). Stroke
                // coordinates stay the same, which matters because the random values depend on
                // them. A fresh renderer for each drawing keeps the two from sharing anything
                // cached.
                canvas.set_transform(qr::Transform::translation(-at.x, -at.y));
                if (frame == 0) {
                    renderer.renderBrushStroke(
                        &canvas, points, s, {},
                        {start.grainOffset, start.strokeColorSeed, start.strokeSeed});
                    return;
                }
                qb::BrushStrokeState state = start;
                for (std::size_t end = 2; end < points.size(); end += frame) {
                    state = renderer.renderBrushIncrement(&canvas, std::span(points).first(end),
                                                          state, s);
                }
                (void)renderer.renderBrushIncrement(&canvas, points, state, s);
            };
            qr::Surface whole(400, 128);
            draw(whole, {0, 0, 400, 128});
            qr::Surface part(window.width, window.height);
            draw(part, window);
            EXPECT_GT(paintedPixels(part), 0);
            int differing = 0;
            for (int y = 0; y < window.height; ++y) {
                for (int x = 0; x < window.width; ++x) {
                    differing += part.pixel(x, y) != whole.pixel(window.x + x, window.y + y);
                }
            }
            EXPECT_EQ(differing, 0) << "frame step " << frame;
        }
    }
}

// Bounds are what a caller may redraw or save for a stroke, so no painted pixel may lie outside
// them. The records vary what can widen a stroke: jitter, extra rows, splatter, wet edges,
// rotation and soft edges.
TEST(BrushRenderer, EveryModeDrawsInsideItsBounds) {
    const char* records[] = {
        R"({"spacing":0,"size":14})",
        R"({"spacing":0,"size":14,"burntEdges":60,"nonPressureTaperStart":30,"taperInput":"non-pressure"})",
        R"({"spacing":0,"size":14,"pressureTaperEnd":40,"pressureTaperOpacity":0})",
        R"({"spacing":40,"size":14,"tipShape":"flat","shapeRotation":-100,"wetEdges":50})",
        R"({"spacing":40,"size":14,"tipShape":"square","stampRows":3,"rowOffset":50,"jitter":30})",
        R"({"spacing":60,"size":14,"texture":"splatter","textureAmount":80})",
        R"({"spacing":30,"size":14,"texture":"grain","grainMode":"moving","grainRotation":40,"grainMovement":30})",
        R"({"spacing":0,"size":14,"texture":"grain","grainMode":"moving","grainDepthJitter":50})",
        R"({"spacing":30,"size":14,"texture":"grain","grainMode":"texturized","grainDepth":60})",
        R"({"spacing":30,"size":14,"hardness":40,"blendMode":"add","renderMode":"heavy-glaze"})"};
    qb::BrushRenderer renderer;
    for (const char* record : records) {
        const auto s = settings(record);
        const auto points = line(60, 60, 140, 90, 12, s.definition());
        qr::Surface surface(200, 160);
        qr::Canvas canvas(surface.view());
        renderer.renderBrushStroke(&canvas, points, s, {}, {std::nullopt, std::nullopt, 7U});
        const qr::PixelRect bounds = qb::brushStrokeBounds(points, s).pixels();
        int inside = 0;
        for (int y = 0; y < surface.height(); ++y) {
            for (int x = 0; x < surface.width(); ++x) {
                if (surface.pixel(x, y).a == 0) continue;
                EXPECT_TRUE(bounds.contains(x, y)) << record << " at " << x << "," << y;
                ++inside;
                // Leaves the test at the first stray pixel, as a wrong bound would otherwise
                // report thousands.
                if (!bounds.contains(x, y)) return;
            }
        }
        // An empty picture would lie inside its bounds as well, so some paint is required.
        EXPECT_GT(inside, 50) << record;
    }
}

// Sizes far beyond the toolbar (records from outside) must not allocate pictures of that size.
TEST(BrushRenderer, AbsurdSizesStayBounded) {
    const char* records[] = {
        R"({"spacing":0,"size":1e6,"texture":"grain","grainMode":"moving"})",
        R"({"spacing":50,"size":1e6,"tipShape":"square","stampRows":3})",
        R"({"spacing":50,"size":1e6,"texture":"grain","grainMode":"texturized"})"};
    qb::BrushRenderer renderer;
    // Both the full and the incremental path have to get through with a size of a million on a 32
    // × 32 surface. An index of 2, the last of three points, shows that the increment consumed the
    // stroke.
    for (const char* record : records) {
        const auto s = settings(record);
        const auto points = line(10, 10, 30, 20, 3, s.definition());
        qr::Surface surface(32, 32);
        qr::Canvas canvas(surface.view());
        renderer.renderBrushStroke(&canvas, points, s, {}, {std::nullopt, std::nullopt, 1U});
        qb::BrushStrokeState state = qb::createBrushStrokeState(&s, std::nullopt, 1);
        state = renderer.renderBrushIncrement(&canvas, points, state, s);
        EXPECT_EQ(state.segmentEndIndex, 2) << record;
    }
}

TEST(BrushRenderer, PreviewAndProceduralGrain) {
    qb::BrushRenderer renderer;
    // The grain is kept inside the renderer and returned by reference; equal addresses prove that
    // the second call built nothing new.
    const qr::Surface& grain = renderer.proceduralGrain(qb::BrushDefinition{});
    EXPECT_EQ(grain.width(), 256);
    EXPECT_EQ(&renderer.proceduralGrain(qb::BrushDefinition{}), &grain);  // cached
    EXPECT_EQ(qb::makeProceduralGrain(100), grain);
    // Without the stamp flag the preview is a strip on an opaque light background; with it, a
    // square-cornered picture whose centre must be dark, which shows that a dab was drawn there.
    const qr::Surface strip = renderer.renderBrushPreview(settings(R"({"spacing":10})"));
    EXPECT_EQ(strip.width(), 280);
    EXPECT_EQ(strip.height(), 40);
    EXPECT_EQ(strip.pixel(0, 0), (qr::Rgba8{0xfa, 0xfa, 0xfa, 255}));
    const qr::Surface stamp = renderer.renderBrushPreview(settings(R"({"useStampPreview":true})"));
    EXPECT_EQ(stamp.width(), 72);
    EXPECT_LT(stamp.pixel(36, 36).r, 100);
}

}  // namespace

// Soft round dabs take a fast path of their own; its pixels are pinned so that speed work on it
// cannot shift a single byte (the page and saved sketches depend on these exact values). The
// cases cover source-over with changing size, opacity and colour, multiply over a coloured
// background, and dabs cut by the surface's edges.
TEST(BrushRenderer, SoftRoundDabsKeepTheirBytes) {
    struct Case {
        const char* record;
        qr::Rgba8 background;
        std::uint64_t hash;
    };
    const Case cases[] = {
        {R"({"spacing":20,"size":24,"hardness":40,"randomSize":30,"randomOpacity":30,"colorHueJitter":40,"color":"#335577"})",
         {},
         5178841853451865737ULL},
        {R"({"spacing":15,"size":40,"hardness":0,"blendMode":"multiply","randomOpacity":50,"color":"#aa3311"})",
         {120, 160, 60, 200},
         3833493686973633059ULL},
        {R"({"spacing":30,"size":70,"hardness":20,"opacity":100,"color":"#ffffff"})",
         {},
         13381400493210700249ULL},
    };
    for (const Case& c : cases) {
        const auto s = settings(c.record);
        // From beyond the left edge to beyond the bottom edge.
        const auto points = line(-15, 10, 140, 90, 30, s.definition());
        qr::Surface surface(128, 80, c.background);
        qr::Canvas canvas(surface.view());
        qb::BrushRenderer renderer;
        renderer.renderBrushStroke(&canvas, points, s, {}, {std::nullopt, std::nullopt, 5U});
        // Bytes are folded in memory order, so moved pixels change the result as much as altered
        // ones. The product is meant to wrap at 64 bits. A mismatch says only that something
        // changed, not where.
        std::uint64_t hash = 14695981039346656037ULL;  // FNV-1a
        for (const std::uint8_t b : surface.bytes()) hash = (hash ^ b) * 1099511628211ULL;
        EXPECT_EQ(hash, c.hash) << c.record;
        // Keeps the cases on a transparent background from pinning the hash of an empty picture.
        EXPECT_GT(paintedPixels(surface), 1000) << c.record;
    }
}
