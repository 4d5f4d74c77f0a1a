#include "quillmoth/brush/brush_renderer.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "brush_layout.hpp"
#include "quillmoth/brush/brush_color.hpp"
#include "quillmoth/brush/brush_math.hpp"
#include "quillmoth/brush/brush_random.hpp"
#include "quillmoth/raster/image_draw.hpp"
#include "quillmoth/raster/local_target_bounds.hpp"
#include "soft_disc.hpp"

namespace quillmoth::brush {

using raster::BlendMode;
using raster::Canvas;
using raster::Point;
using raster::Rgb8;
using raster::Surface;
using raster::Transform;

namespace {

constexpr double kPi = math::kPi;
// The largest scratch picture a stamp may need (pixels); beyond it a stamp is drawn plainly.
constexpr double kMaxScratchPixels = 4096.0 * 4096.0;

// One stamp, fully worked out.
struct Dab {
    double x = 0;
    double y = 0;
    double diameter = 1;
    double rotation = 0;
    bool flipX = false;
    bool flipY = false;
    double squash = 1;
    double blur = 0;
    double alpha = 0;
    Rgb8 color;
    Rgb8 strokeColor;  // the colour without grain lightening, for grain stamps
    double seedX = 0;
    double seedY = 0;
    double tx = 1;
    double ty = 0;
    std::optional<Point> prevTangent;
    DabPoint point;
    Point origin;
};

double dabAlpha(const ResolvedBrushSettings& s, double q, double opacityScale) {
    const BrushDefinition& d = s.definition();
    const RenderMode mode = s.derived().renderMode;
    double flow = d.flow / 100;
    if (d.pressureFlow > 0) flow *= 1 - (1 - q) * d.pressureFlow / 100 * 0.65;
    double a = s.tool().opacity / 100 * flow * opacityScale;
    if (d.pressureOpacitySensitivity) a *= 0.05 + 0.95 * q;
    if (mode == RenderMode::uniform_glaze || mode == RenderMode::intense_glaze) {
        a *= 1 - 0.3 * (1 - q);
    } else if (mode == RenderMode::uniform_blending) {
        a *= 1 - 0.25 * (1 - q);
    }
    if (d.wetMix > 0) {
        a *= 1 - d.wetMix / 100 * (0.35 + 0.45 * d.dilution / 100) *
                     (mode == RenderMode::heavy_glaze ? 0.5 : 1);
    }
    if (d.wetEdges > 0) a *= 1 - 0.18 * d.wetEdges / 100;
    static constexpr double kGain[] = {0.62, 1, 1.35, 1.69, 1.44, 2};
    a *= kGain[static_cast<int>(mode)];
    if (d.paintAccumulation > 0) a *= 1 + 0.45 * d.paintAccumulation / 100;
    return std::clamp(a, 0.0, 1.0);
}

double squashAt(const ResolvedBrushSettings& s, double opacityPressure) {
    const double k0 = s.definition().pressureRoundness;
    if (k0 == 0 || !s.derived().pressureInput) return 1;
    const double k = std::fabs(k0) / 100;
    const double q = 0.05 + 0.95 * opacityPressure;
    return 1 - k * (k0 > 0 ? 1 - q : q) * 0.85;
}

Rgb8 darken(Rgb8 c, double v) {
    const auto f = [v](std::uint8_t ch) {
        return static_cast<std::uint8_t>(
            std::clamp(std::floor(ch * (1 - 0.55 * v) + 0.5), 0.0, 255.0));
    };
    return {f(c.r), f(c.g), f(c.b)};
}

Point unit(double x, double y) {
    const double l = std::sqrt(x * x + y * y);
    if (!(l > 0)) return {1, 0};
    return {x / l, y / l};
}

raster::Filter blurFilter(double blur) {
    raster::Filter f;
    if (blur > 0.5) f.blur(blur);
    return f;
}

raster::Filter grainFilter(const BrushDefinition& d) {
    raster::Filter f;
    if (d.grainBrightness != 0 || d.grainContrast != 0) {
        f.brightness(1 + d.grainBrightness / 100);
        f.contrast(1 + d.grainContrast / 100);
    }
    if (d.grainInvert) f.invert(1);
    return f;
}

bool inside(const raster::Rect& r, double x, double y) {
    return x >= r.x0 && x <= r.x1 && y >= r.y0 && y <= r.y1;
}

// Where a dab place or a piece can still reach the target (the reach doubled, as margin
// for blur filters whose kernels reach a little further than the blur).
raster::Rect drawnArea(const Canvas& c, const ResolvedBrushSettings& s) {
    return raster::local_target_bounds(c, 2 * layout::brushReach(s) + 16);
}

// Where the path is walked for dab places.
raster::Rect walkedArea(const Canvas& c, const ResolvedBrushSettings& s) {
    return raster::local_target_bounds(c, 2 * layout::brushReach(s) + 16 + layout::kWalkedMargin);
}

void ensureSize(Surface& s, int w, int h) {
    if (s.width() != w || s.height() != h) {
        s = Surface(w, h);
    } else {
        s.clear();
    }
}

}  // namespace

raster::Surface makeProceduralGrain(double textureAmount) {
    Surface grain(256, 256, raster::Rgba8{0xd8, 0xd8, 0xd8, 255});
    Canvas canvas(grain.view());
    raster::RadialGradient gradient{{128, 128},
                                    0,
                                    184.32,
                                    {{0, {0x2a, 0x2a, 0x2a, 255}},
                                     {0.45, {0x8a, 0x8a, 0x8a, 255}},
                                     {1, {0xec, 0xec, 0xec, 255}}}};
    canvas.fill_rect({0, 0, 256, 256}, raster::Paint::radial(std::move(gradient)));
    erodePaperGrain(grain.view(), {0, 0, 256, 256}, std::max(0.65, textureAmount / 100));
    return grain;
}

// A drawing context kept for a scratch surface and made again only when the surface's pixels move,
// so grain stamps and masks reuse its buffers instead of allocating per dab.
class ReusableCanvas {
  public:
    Canvas& on(Surface& surface) {
        const raster::SurfaceView view = surface.view();
        if (!canvas_ || data_ != view.row(0) || width_ != view.width() ||
            height_ != view.height()) {
            canvas_.emplace(view);
            data_ = view.row(0);
            width_ = view.width();
            height_ = view.height();
        }
        canvas_->set_transform(Transform::identity());
        canvas_->reset_clip();
        return *canvas_;
    }

  private:
    std::optional<Canvas> canvas_;
    const std::uint8_t* data_ = nullptr;
    int width_ = 0;
    int height_ = 0;
};

struct BrushRenderer::Impl {
    raster::Path path;
    ReusableCanvas grainCanvas;
    ReusableCanvas bandCanvas;
    ReusableCanvas maskCanvas;
    std::vector<DabPoint> places;
    std::vector<StrokePoint> scratchPoints;
    Surface tintedStamp;
    Rgb8 tintedColor;
    const Surface* tintedFrom = nullptr;
    Surface mask;
    Surface grainLayer;
    Surface smearSource;
    Surface bands;
    Surface stamp;
    Surface procedural;
    double proceduralKey[2] = {-1, -1};
    SoftDiscCache softDiscs;

    const Surface* grainSource(const ResolvedBrushSettings& s, BrushImages images) {
        if (images.grain != nullptr) return images.grain;
        if (!s.derived().textured) return nullptr;
        return &proceduralFor(s.definition());
    }

    const Surface& proceduralFor(const BrushDefinition& d) {
        if (procedural.empty() || proceduralKey[0] != d.grainScale ||
            proceduralKey[1] != d.textureAmount) {
            procedural = makeProceduralGrain(d.textureAmount);
            proceduralKey[0] = d.grainScale;
            proceduralKey[1] = d.textureAmount;
        }
        return procedural;
    }

    // --- plain dabs -------------------------------------------------------------------------

    const Surface& tinted(const Surface& image, Rgb8 color) {
        if (tintedFrom == &image && tintedColor == color && !tintedStamp.empty() &&
            tintedStamp.width() == image.width() && tintedStamp.height() == image.height()) {
            return tintedStamp;
        }
        if (tintedStamp.width() != image.width() || tintedStamp.height() != image.height()) {
            tintedStamp = Surface::uninitialized(image.width(), image.height());
        }
        for (int y = 0; y < image.height(); ++y) {
            const std::uint8_t* in = image.view().row(y);
            std::uint8_t* out = tintedStamp.view().row(y);
            for (int x = 0; x < image.width(); ++x) {
                const std::uint8_t a = in[4 * x + 3];
                out[4 * x] = raster::mul_div_255(color.r, a);
                out[4 * x + 1] = raster::mul_div_255(color.g, a);
                out[4 * x + 2] = raster::mul_div_255(color.b, a);
                out[4 * x + 3] = a;
            }
        }
        tintedFrom = &image;
        tintedColor = color;
        return tintedStamp;
    }

    static Transform dabTransform(const Dab& dab) {
        return Transform::translation(dab.x, dab.y)
            .pre_rotate(dab.rotation)
            .pre_scale(dab.squash * (dab.flipX ? -1 : 1), dab.flipY ? -1 : 1);
    }

    // The tip's outline centred on the origin (nothing for an image tip).
    void tipPath(TipShape tip, double d, double scale) {
        path.clear();
        if (tip == TipShape::square) {
            const double h = d * scale / 2;
            path.rect({-h, -h, h, h});
        } else if (tip == TipShape::flat) {
            const double w = 0.75 * d * scale;
            const double h = 0.2 * d * scale;
            path.rect({-w, -h, w, h});
        } else {
            path.circle({0, 0}, d * scale / 2);
        }
    }

    void drawPlainDab(Canvas& c, const ResolvedBrushSettings& s, const Dab& dab,
                      const Surface* stampImage) {
        const BrushDefinition& d = s.definition();
        const DerivedBrushValues& v = s.derived();
        const bool ringed = d.burntEdges > 0 || d.wetEdges > 0;
        if (v.tip == TipShape::round && dab.blur > 0.5 && dab.squash == 1 && !ringed &&
            softDiscs.draw(c, dab.x, dab.y, dab.diameter / 2, dab.blur, dab.color, dab.alpha,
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
            const Surface& image = tinted(*stampImage, dab.color);
            const double sx = dab.diameter / std::max(1, image.width());
            const double sy = dab.diameter / std::max(1, image.height());
            const Transform map =
                Transform::translation(-dab.diameter / 2, -dab.diameter / 2).pre_scale(sx, sy);
            c.draw_image(image.view(), map, paint);
            c.restore();
            return;
        }
        tipPath(tip, dab.diameter, 1);
        c.fill(path, paint);
        const double b = d.burntEdges / 100;
        const double ring = b > 0 ? b : 0.45 * d.wetEdges / 100;
        if (ring > 0) {
            const Rgb8 rc = darken(dab.color, ring);
            raster::Paint ringPaint = paint;
            ringPaint.mode = b > 0 ? v.burntMode : v.dabMode;
            if (tip == TipShape::round) {
                ringPaint.shader = raster::RadialGradient{
                    {0, 0},
                    std::max(0.0, 1 - 0.5 * ring) * dab.diameter / 2,
                    dab.diameter / 2,
                    {{0, {rc.r, rc.g, rc.b, 0}}, {1, {rc.r, rc.g, rc.b, 255}}}};
                c.fill(path, ringPaint);
            } else {
                ringPaint.shader = raster::Rgba8{rc.r, rc.g, rc.b, 255};
                tipPath(tip, dab.diameter, 1);
                raster::Path inner;
                std::swap(inner, path);
                tipPath(tip, dab.diameter, 1 - 0.5 * ring);
                inner.add_path(path);
                c.fill(inner, ringPaint, raster::FillRule::even_odd);
            }
        }
        c.restore();
    }

    void drawSplatter(Canvas& c, const ResolvedBrushSettings& s, const Dab& dab,
                      std::uint32_t strokeSeed) {
        const BrushDefinition& d = s.definition();
        const double l = std::clamp(d.textureAmount / 100, 0.0, 1.0);
        if (l <= 0) return;
        const std::uint32_t seed =
            random::mix(random::seededHash(strokeSeed, dab.seedX, dab.seedY, random::kSplatter) *
                        4294967295.0) ^
            strokeSeed;
        random::Mulberry32 g(seed);
        const double k = 0.12 + 0.88 * std::clamp(d.splatterRadius / 100, 0.0, 1.0);
        const double f = std::max(0.35, dab.diameter / 24);
        const double reach = 120 * f * k;
        const int count = std::max(
            4, static_cast<int>(std::floor((30 + 40 * g.next()) * 0.4 * l * std::max(0.6, f))));
        raster::Paint paint = raster::Paint::solid(dab.color, 1);
        paint.mode = s.derived().dabMode;
        for (int i = 0; i < count; ++i) {
            const double angle = 2 * kPi * g.next();
            const double gd = g.next();
            const double distance = gd * g.next() * reach;
            const double radius =
                std::max(0.25, (2 + 8 * g.next() * (1 - distance / reach)) * f * (0.5 + 0.5 * l));
            paint.alpha = static_cast<float>(dab.alpha * (0.6 + 0.4 * g.next()));
            path.clear();
            path.circle({dab.x + math::cos(angle) * distance, dab.y + math::sin(angle) * distance},
                        radius);
            c.fill(path, paint);
        }
        const double core = (8 + 12 * g.next()) * f * k * (0.35 + 0.65 * l);
        paint.alpha = static_cast<float>(0.8 * dab.alpha);
        path.clear();
        path.circle({dab.x, dab.y}, core);
        c.fill(path, paint);
    }

    // --- grain stamps -----------------------------------------------------------------------

    // Fills `grainLayer` (the size of `mask`, whose top-left sits at `origin` on the canvas)
    // with the grain placed for this stamp and keeps it inside the mask.
    void makeGrainLayer(const ResolvedBrushSettings& s, const Dab& dab, const Surface& grain,
                        Point origin, const std::optional<Point>& offset, bool texturized) {
        const BrushDefinition& d = s.definition();
        const int w = mask.width();
        const int h = mask.height();
        ensureSize(grainLayer, w, h);
        const double g =
            texturized ? std::max(0.05, d.grainScale / 100) : grainScaleFactor(d, dab.diameter);
        double u = 0;
        double vv = 0;
        double angleDeg = 0;
        const double r = std::clamp(d.grainRotation / 100, -1.0, 1.0);
        if (texturized) {
            // Fixed on the canvas: the grain pixel under a canvas point never changes.
            u = origin.x;
            vv = origin.y;
        } else {
            const double m = std::clamp(d.grainMovement / 100, 0.0, 1.0);
            const double drag = 1 - m;
            u = dab.x * g;
            vv = dab.y * g;
            const double L = dab.point.arcLength;
            if (drag > 0.001) {
                const double k = L * drag * drag * 0.55 * g;
                u = dab.tx * k * drag + u * m;
                vv = dab.ty * k * drag + vv * m;
            }
            if (r != 0) {
                const double sg = r > 0 ? 1 : -1;
                u += -dab.ty * sg * L * std::fabs(r) * 2.5 * g;
                vv += dab.tx * sg * L * std::fabs(r) * 2.5 * g;
            }
            if (std::fabs(r) >= 0.001) {
                double a = math::atan2(dab.ty, dab.tx);
                if (dab.prevTangent && (dab.prevTangent->x != 0 || dab.prevTangent->y != 0)) {
                    a = a - math::atan2(dab.prevTangent->y, dab.prevTangent->x);
                    while (a > kPi) a -= 2 * kPi;
                    while (a < -kPi) a += 2 * kPi;
                }
                angleDeg = (a * 180 / kPi + 180 * (r > 0 ? 1 : -1)) * std::fabs(r);
            }
        }
        if (offset && !texturized) {
            u += offset->x;
            vv += offset->y;
        }
        const double tileW = grain.width() * g;
        const double tileH = grain.height() * g;
        const auto positiveMod = [](double a, double b) {
            if (!(b > 0)) return 0.0;
            const double m = std::fmod(a, b);
            return m < 0 ? m + b : m;
        };
        const double ou = texturized ? u : positiveMod(u, tileW);
        const double ov = texturized ? vv : positiveMod(vv, tileH);
        const double cx = w / 2.0;
        const double cy = h / 2.0;
        const Transform pattern = Transform::translation(cx, cy)
                                      .pre_rotate(angleDeg * kPi / 180)
                                      .pre_translate(-cx - ou, -cy - ov)
                                      .pre_scale(g, g);
        Canvas& gc = grainCanvas.on(grainLayer);
        raster::Paint paint = raster::Paint::pattern({grain.view(), pattern, true});
        paint.filter = grainFilter(d);
        gc.paint(paint);
        if (!texturized && std::fabs(r) >= 0.001) smear(dab, std::fabs(r), r > 0 ? 1 : -1);
        raster::draw_image(grainLayer.view(), mask.view(), Transform::identity(),
                           {BlendMode::destination_in, 1, raster::Sampling::nearest});
    }

    void smear(const Dab& dab, double c, double sign) {
        smearSource = grainLayer;
        grainLayer.clear();
        const double distance = (12 + 84 * c) * c;
        const int passes = std::max(5, static_cast<int>(std::ceil(6 + 18 * c)));
        double total = 0;
        for (int i = 1; i <= passes; ++i) total += 1 - 0.65 * i / passes;
        const raster::ImageOptions base{BlendMode::lighter, static_cast<float>(1 - 0.8 * c),
                                        raster::Sampling::smooth};
        raster::draw_image(grainLayer.view(), smearSource.view(), Transform::identity(), base);
        for (int i = 1; i <= passes; ++i) {
            const double shift = distance * i / passes;
            const double weight = 0.8 * c * (1 - 0.65 * i / passes) / total;
            raster::draw_image(
                grainLayer.view(), smearSource.view(),
                Transform::translation(-dab.ty * sign * shift, dab.tx * sign * shift),
                {BlendMode::lighter, static_cast<float>(weight), raster::Sampling::smooth});
        }
    }

    void applyDepthBands(const ResolvedBrushSettings& s, const Dab& dab, Point origin) {
        const BrushDefinition& d = s.definition();
        const double j = d.grainDepthJitter / 100;
        const double depth = std::clamp(d.grainDepth / 100, 0.0, 1.0);
        const double mn = std::min(std::clamp(d.grainDepthMinimum / 100, 0.0, 1.0), depth);
        const double bandWidth = std::max(6.0, std::max(36.0, 2 * s.derived().size));
        ensureSize(bands, mask.width(), mask.height());
        Canvas& bc = bandCanvas.on(bands);
        const double angle = math::atan2(dab.ty, dab.tx);
        bc.concat(Transform::translation(dab.origin.x - origin.x, dab.origin.y - origin.y)
                      .pre_rotate(angle));
        const double cx = dab.x - dab.origin.x;
        const double cy = dab.y - dab.origin.y;
        const double along = cx * dab.tx + cy * dab.ty;
        const double reach = mask.width() + mask.height();
        const int k0 = static_cast<int>(std::floor((along - reach) / bandWidth));
        const int k1 = static_cast<int>(std::ceil((along + reach) / bandWidth));
        raster::Paint paint = raster::Paint::solid(Rgb8{255, 255, 255}, 1);
        paint.filter = blurFilter(std::max(1.0, std::floor(0.28 * bandWidth + 0.5)));
        paint.filter = raster::Filter().blur(std::max(1.0, std::floor(0.28 * bandWidth + 0.5)));
        for (int k = k0; k <= k1; ++k) {
            const double alpha =
                depth + (mn + random::hash(k, 0, random::kDepthBands) * (depth - mn) - depth) * j;
            paint.alpha = static_cast<float>(std::clamp(alpha, 0.0, 1.0));
            bc.fill_rect(
                {k * bandWidth - bandWidth / 2, -reach, k * bandWidth + bandWidth / 2, reach},
                paint);
        }
        raster::draw_image(grainLayer.view(), bands.view(), Transform::identity(),
                           {BlendMode::destination_in, 1, raster::Sampling::nearest});
    }

    // Draws the grain stamp whose mask is in `mask` with its top-left corner at `origin`.
    void drawGrainStamp(Canvas& c, Canvas* tint, const ResolvedBrushSettings& s, const Dab& dab,
                        const Surface& grain, Point origin, const std::optional<Point>& offset,
                        bool texturized) {
        const BrushDefinition& d = s.definition();
        const double depthFull = std::clamp(d.grainDepth / 100, 0.0, 1.0);
        const double j = d.grainDepthJitter / 100;
        double depth = depthFull;
        if (j > 0) {
            const double mn = std::min(std::clamp(d.grainDepthMinimum / 100, 0.0, 1.0), depthFull);
            const double target =
                mn + random::hash(dab.seedX, dab.seedY, random::kGrainDepth) * (depthFull - mn);
            depth += (target - depth) * j;
        }
        const int w = mask.width();
        const int h = mask.height();
        if (stamp.width() != w || stamp.height() != h) stamp = Surface::uninitialized(w, h);
        for (int y = 0; y < h; ++y) {
            const std::uint8_t* m = mask.view().row(y);
            std::uint8_t* out = stamp.view().row(y);
            for (int x = 0; x < w; ++x) {
                const std::uint8_t a = m[4 * x + 3];
                out[4 * x] = raster::mul_div_255(dab.strokeColor.r, a);
                out[4 * x + 1] = raster::mul_div_255(dab.strokeColor.g, a);
                out[4 * x + 2] = raster::mul_div_255(dab.strokeColor.b, a);
                out[4 * x + 3] = a;
            }
        }
        if (depth > 0) {
            makeGrainLayer(s, dab, grain, origin, offset, texturized);
            if (j > 0) applyDepthBands(s, dab, origin);
            if (j <= 0 && depth < 1) {
                // The plain colour laid back over the grained stamp at 1 − depth.
                smearSource = stamp;
                raster::draw_image(stamp.view(), grainLayer.view(), Transform::identity(),
                                   {BlendMode::multiply, 1, raster::Sampling::nearest});
                raster::draw_image(stamp.view(), smearSource.view(), Transform::identity(),
                                   {BlendMode::source_over, static_cast<float>(1 - depth),
                                    raster::Sampling::nearest});
            } else {
                raster::draw_image(stamp.view(), grainLayer.view(), Transform::identity(),
                                   {BlendMode::multiply, 1, raster::Sampling::nearest});
            }
        }
        const Transform place = Transform::translation(origin.x, origin.y);
        raster::Paint paint;
        paint.alpha = static_cast<float>(dab.alpha);
        if (tint != nullptr) {
            tint->draw_image(stamp.view(), place, paint, raster::Sampling::nearest);
            paint.mode = BlendMode::destination_out;
        }
        c.draw_image(stamp.view(), place, paint, raster::Sampling::nearest);
    }

    // The mask of one dab's tip in a work square around it; returns the square's origin.
    Point dabMask(const ResolvedBrushSettings& s, const Dab& dab, const Surface* stampImage) {
        const double b = dab.blur > 0.5 ? dab.blur : 0.02 * dab.diameter;
        const int side = static_cast<int>(std::ceil(2 * (dab.diameter / 2 + b + 2)));
        const Point origin{std::floor(dab.x - side / 2.0), std::floor(dab.y - side / 2.0)};
        ensureSize(mask, side, side);
        Canvas& mc = maskCanvas.on(mask);
        Dab local = dab;
        local.x -= origin.x;
        local.y -= origin.y;
        local.blur = b;
        local.alpha = 1;
        local.color = {255, 255, 255};
        mc.concat(dabTransform(local));
        raster::Paint paint = raster::Paint::solid(Rgb8{255, 255, 255}, 1);
        paint.filter = blurFilter(b);
        const TipShape tip = s.derived().tip == TipShape::image && stampImage == nullptr
                                 ? TipShape::round
                                 : s.derived().tip;
        if (tip == TipShape::image) {
            const Surface& image = tinted(*stampImage, {255, 255, 255});
            mc.draw_image(image.view(),
                          Transform::translation(-dab.diameter / 2, -dab.diameter / 2)
                              .pre_scale(dab.diameter / std::max(1, image.width()),
                                         dab.diameter / std::max(1, image.height())),
                          paint);
        } else {
            tipPath(tip, dab.diameter, 1);
            mc.fill(path, paint);
        }
        return origin;
    }

    void drawDab(Canvas& c, Canvas* tint, const ResolvedBrushSettings& s, const Dab& dab,
                 BrushImages images, const std::optional<Point>& grainOffset,
                 std::uint32_t strokeSeed) {
        if (!(dab.alpha > 0)) return;
        const DerivedBrushValues& v = s.derived();
        if (v.splatter) {
            drawSplatter(c, s, dab, strokeSeed);
            return;
        }
        const bool grainImage = images.grain != nullptr;
        const bool moving = v.movingGrain(grainImage);
        const bool texturized = v.texturizedGrain(grainImage);
        const double side = 2 * (dab.diameter / 2 + std::max(dab.blur, 0.02 * dab.diameter) + 2);
        if ((moving || texturized) && side * side <= kMaxScratchPixels) {
            const Surface* grain = grainSource(s, images);
            if (grain != nullptr && !grain->empty()) {
                const Point origin = dabMask(s, dab, images.stamp);
                drawGrainStamp(c, tint, s, dab, *grain, origin, grainOffset, texturized);
                return;
            }
        }
        drawPlainDab(c, s, dab, images.stamp);
    }

    // --- dab mode ---------------------------------------------------------------------------

    // Builds and draws every stamp at the dab places, given the neighbours for tangents.
    void drawPlaces(Canvas& c, Canvas* tint, const ResolvedBrushSettings& s, BrushImages images,
                    const raster::Rect& drawn, const std::optional<DabPoint>& before,
                    const std::optional<Point>& segment,
                    const std::optional<Point>& strokeColorSeed,
                    const std::optional<Point>& grainOffset, std::uint32_t strokeSeed,
                    bool withTaper) {
        const BrushDefinition& d = s.definition();
        const DerivedBrushValues& v = s.derived();
        const bool grainImage = images.grain != nullptr;
        const double size = s.derived().size;
        const double base = layout::baseSpacing(s, grainImage);
        std::optional<Point> prevTangent;
        const Point origin = places.empty() ? Point{} : Point{places[0].x, places[0].y};
        for (std::size_t i = 0; i < places.size(); ++i) {
            const DabPoint& p = places[i];
            const DabPoint* prev = i > 0 ? &places[i - 1] : (before ? &*before : nullptr);
            const DabPoint* next = i + 1 < places.size() ? &places[i + 1] : nullptr;
            Point t{1, 0};
            if (prev && next) {
                t = unit(next->x - prev->x, next->y - prev->y);
            } else if (next) {
                t = unit(next->x - p.x, next->y - p.y);
            } else if (prev) {
                t = unit(p.x - prev->x, p.y - prev->y);
            } else if (segment) {
                t = unit(segment->x, segment->y);
            }
            if (!inside(drawn, p.x, p.y)) {
                prevTangent = t;
                continue;
            }
            const DabScale scale = dabScaleAt(s, p, withTaper);
            const double diameter = layout::dabDiameter(s, p.pressure, scale.size);
            const double q = std::clamp(p.opacityPressure, 0.0, 1.0);
            const double alpha = dabAlpha(s, q, scale.opacity);
            const double angle = math::atan2(t.y, t.x);
            const double u = std::clamp(d.shapeRotation / 100, -1.0, 1.0);
            const double follow = u > 0 ? angle * u : u < 0 ? (angle + kPi) * -u : 0;
            Point jitter{0, 0};
            for (int row = 0; row < v.rows; ++row) {
                double across = 0;
                double alongShift = 0;
                if (v.rows > 1) {
                    across = (row - (v.rows - 1) / 2.0) * size * d.rowSpacing / 100;
                    if (row % 2 == 1) alongShift = d.rowOffset / 100 * base / 2;
                }
                const double rx = p.x + t.x * alongShift - t.y * across;
                const double ry = p.y + t.y * alongShift + t.x * across;
                const int count = stampCountAt(s, rx, ry);
                jitter = {0, 0};
                if (d.jitter > 0) {
                    const double radius = d.jitter / 100 * size;
                    const double theta =
                        2 * kPi * random::seededHash(strokeSeed, rx, ry, random::kJitterAngle);
                    const double dist =
                        std::sqrt(random::seededHash(strokeSeed, rx, ry, random::kJitterRadius)) *
                        radius;
                    const double along = math::cos(theta) * dist;
                    const double side = math::sin(theta) * dist;
                    jitter = {t.x * along - t.y * side, t.y * along + t.x * side};
                }
                for (int j = 0; j < count; ++j) {
                    Dab dab;
                    dab.x = rx + jitter.x;
                    dab.y = ry + jitter.y;
                    dab.seedX = rx + 0.137 * j;
                    dab.seedY = ry + 0.091 * j;
                    dab.diameter = diameter;
                    double rot = follow;
                    if (d.rotationJitter > 0) {
                        rot += random::signedHash(dab.seedX, dab.seedY, random::kRotationJitter) *
                               d.rotationJitter * kPi / 90;
                    }
                    if (d.scatter > 0) {
                        rot += random::signedHash(dab.seedX, dab.seedY, random::kScatter) *
                               d.scatter * kPi / 90;
                    }
                    if (v.tip == TipShape::flat && d.rotateStamp90) rot += kPi / 2;
                    if (d.tiltAzimuth && p.tilt > 0) rot += p.tilt * kPi / 2;
                    dab.rotation = rot;
                    dab.flipX = d.stampFlipX &&
                                random::signedHash(dab.seedX, dab.seedY, random::kFlipX) >= 0;
                    dab.flipY = d.stampFlipY &&
                                random::signedHash(dab.seedX, dab.seedY, random::kFlipY) >= 0;
                    dab.squash = squashAt(s, p.opacityPressure);
                    dab.blur = layout::dabBlur(s, diameter);
                    dab.alpha = alpha;
                    ColorInputs colors{strokeColorSeed, Point{dab.x, dab.y}, p.pressure,
                                       p.opacityPressure, true};
                    dab.color = brushColor(s, colors);
                    colors.stampPosition = Point{dab.seedX, dab.seedY};
                    colors.grainLightening = false;
                    dab.strokeColor = brushColor(s, colors);
                    dab.tx = t.x;
                    dab.ty = t.y;
                    dab.prevTangent = prevTangent;
                    dab.point = p;
                    dab.origin = origin;
                    drawDab(c, tint, s, dab, images, grainOffset, strokeSeed);
                }
            }
            prevTangent = t;
        }
    }

    // --- continuous pieces ------------------------------------------------------------------

    struct Piece {
        Point a;
        Point b;
        double width;
        double alpha;
        double blur;
        double squash;
        Rgb8 color;
    };

    // Pieces wholly outside `drawn` are skipped: they cannot reach the target.
    template <class Draw>
    void forEachPiece(const ResolvedBrushSettings& s, std::span<const StrokePoint> points,
                      std::size_t first, bool withTaper,
                      const std::optional<Point>& strokeColorSeed, const raster::Rect& drawn,
                      Draw&& draw) {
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
            const double dMin = std::max(0.35, std::min(d0, d1));
            const double n =
                std::max({1.0, std::ceil(length / std::max(0.15, 0.1 * dMin)),
                          std::ceil(std::fabs(s0.opacity - s1.opacity) * 32),
                          std::ceil(std::fabs(d0 - d1) / std::max(0.15, 0.08 * dMin))});
            const int pieces = static_cast<int>(std::min(n, 100000.0));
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

    void strokePiece(Canvas& c, const Piece& piece, double width, Rgb8 color, BlendMode mode,
                     double alpha) {
        raster::Paint paint = raster::Paint::solid(color, static_cast<float>(alpha));
        paint.mode = mode;
        paint.filter = blurFilter(piece.blur);
        const double dx = piece.b.x - piece.a.x;
        const double dy = piece.b.y - piece.a.y;
        const double length = std::sqrt(dx * dx + dy * dy);
        c.save();
        c.concat(Transform::translation(piece.a.x, piece.a.y)
                     .pre_rotate(math::atan2(dy, dx))
                     .pre_scale(piece.squash, 1));
        path.clear();
        if (length < 0.5) {
            path.circle({0, 0}, width / 2);
            c.fill(path, paint);
        } else {
            path.move_to(0, 0).line_to(length / piece.squash, 0);
            c.stroke(path, {width, raster::LineCap::round, raster::LineJoin::round, 10}, paint);
        }
        c.restore();
    }

    void drawContinuous(Canvas& c, const ResolvedBrushSettings& s,
                        std::span<const StrokePoint> points, std::size_t first, bool withTaper,
                        const std::optional<Point>& strokeColorSeed) {
        const BrushDefinition& d = s.definition();
        const DerivedBrushValues& v = s.derived();
        forEachPiece(
            s, points, first, withTaper, strokeColorSeed, drawnArea(c, s), [&](const Piece& piece) {
                if (!(piece.alpha > 0)) return;
                const double w = piece.width;
                const double b = d.burntEdges / 100;
                const double k = 0.45 * d.wetEdges / 100;
                if (b > 0) {
                    strokePiece(c, piece, w, darken(piece.color, b), v.burntMode, piece.alpha);
                    strokePiece(c, piece, std::max(0.5, w * (1 - 0.5 * b)), piece.color, v.dabMode,
                                piece.alpha);
                } else if (k > 0) {
                    strokePiece(c, piece, w, darken(piece.color, k), v.dabMode, piece.alpha);
                    strokePiece(c, piece, std::max(0.5, w * (1 - 0.45 * k)), piece.color, v.dabMode,
                                piece.alpha);
                } else {
                    strokePiece(c, piece, w, piece.color, v.dabMode, piece.alpha);
                }
            });
    }

    // The white mask of a run of points (continuous grain and size-taper modes) in `mask`;
    // returns its origin on the canvas.
    Point pieceMask(const Canvas& target, const ResolvedBrushSettings& s,
                    std::span<const StrokePoint> points, std::size_t first, bool withTaper) {
        const std::span<const StrokePoint> run = points.subspan(first);
        const double blur = layout::dabBlur(s, std::max(1.0, s.derived().size));
        raster::PixelRect box = brushStrokeBounds(run, s, blur + 2).pixels();
        if (static_cast<double>(box.width) * box.height > kMaxScratchPixels) {
            // A mask this large only happens for absurd sizes: keep the part over the target
            // (plus a margin) so memory stays bounded.
            const Transform& t = target.transform();
            const raster::SurfaceView v = target.target();
            const raster::PixelRect visible =
                t.is_translation() ? raster::PixelRect{static_cast<int>(std::floor(-t.e)) - 64,
                                                       static_cast<int>(std::floor(-t.f)) - 64,
                                                       v.width() + 128, v.height() + 128}
                                   : raster::PixelRect{0, 0, 0, 0};
            box = raster::intersect(box, visible);
            if (static_cast<double>(box.width) * box.height > kMaxScratchPixels) box = {};
        }
        if (box.empty()) {
            mask = Surface();
            return {};
        }
        ensureSize(mask, box.width, box.height);
        Canvas& mc = maskCanvas.on(mask);
        mc.concat(Transform::translation(-box.x, -box.y));
        forEachPiece(
            s, points, first, withTaper, std::nullopt, drawnArea(mc, s), [&](const Piece& piece) {
                Piece white = piece;
                white.blur = 0;
                strokePiece(mc, white, piece.width, {255, 255, 255}, BlendMode::source_over, 1);
            });
        return {static_cast<double>(box.x), static_cast<double>(box.y)};
    }

    // Means over a run of points for the one-stamp modes.
    struct RunMeans {
        double pressure = 1;
        double opacityPressure = 1;
        double opacityScale = 1;
        double maxDiameter = 1;
    };
    RunMeans means(const ResolvedBrushSettings& s, std::span<const StrokePoint> run,
                   bool withTaper) {
        RunMeans m{0, 0, 0, 1};
        for (const StrokePoint& p : run) {
            const DabPoint dp = layout::dabPointOf(p);
            const DabScale scale = dabScaleAt(s, dp, withTaper);
            m.pressure += dp.pressure;
            m.opacityPressure += dp.opacityPressure;
            m.opacityScale += scale.opacity;
            m.maxDiameter =
                std::max(m.maxDiameter, layout::pathDiameter(s, dp.pressure, scale.size));
        }
        const double n = static_cast<double>(std::max<std::size_t>(1, run.size()));
        m.pressure /= n;
        m.opacityPressure /= n;
        m.opacityScale /= n;
        return m;
    }

    void drawContinuousGrain(Canvas& c, Canvas* tint, const ResolvedBrushSettings& s,
                             std::span<const StrokePoint> points, std::size_t first,
                             const Surface& grain, const std::optional<Point>& grainOffset,
                             const std::optional<Point>& strokeColorSeed, bool withTaper) {
        const std::span<const StrokePoint> run = points.subspan(first);
        if (run.size() < 2) return;
        const Point origin = pieceMask(c, s, points, first, withTaper);
        if (mask.empty()) return;
        const RunMeans m = means(s, run, withTaper);
        Dab dab;
        const StrokePoint& mid0 = run[(run.size() - 1) / 2];
        const StrokePoint& mid1 = run[run.size() / 2];
        dab.point = layout::interpolate(mid0, mid1, 0.5);
        dab.x = dab.point.x;
        dab.y = dab.point.y;
        dab.diameter = m.maxDiameter;
        const Point t = unit(run.back().x - run.front().x, run.back().y - run.front().y);
        dab.tx = t.x;
        dab.ty = t.y;
        dab.origin = {points.front().x, points.front().y};
        dab.seedX = points.front().x;
        dab.seedY = points.front().y;
        dab.strokeColor =
            brushColor(s, {strokeColorSeed, std::nullopt, m.pressure, m.opacityPressure, false});
        const double a = dabAlpha(s, std::clamp(m.opacityPressure, 0.0, 1.0), m.opacityScale);
        dab.alpha = 1 - (1 - a) * (1 - a) * (1 - a);
        if (!(dab.alpha > 0)) return;
        drawGrainStamp(c, tint, s, dab, grain, origin, grainOffset, false);
    }

    void drawSizeTaper(Canvas& c, const ResolvedBrushSettings& s,
                       std::span<const StrokePoint> points,
                       const std::optional<Point>& strokeColorSeed) {
        const Point origin = pieceMask(c, s, points, 0, true);
        if (mask.empty()) return;
        const RunMeans m = means(s, points, true);
        const Rgb8 color = brushColor(
            s, {strokeColorSeed
                    ? strokeColorSeed
                    : std::optional<Point>(
                          Point{points[0].x + random::hash(points[0].x, points[0].y, 20) * 10000,
                                points[0].y + random::hash(points[0].x, points[0].y, 21) * 10000}),
                std::nullopt, m.pressure, m.opacityPressure, true});
        const double alpha = dabAlpha(s, std::clamp(m.opacityPressure, 0.0, 1.0), 1);
        if (!(alpha > 0)) return;
        for (int y = 0; y < mask.height(); ++y) {
            std::uint8_t* row = mask.view().row(y);
            for (int x = 0; x < mask.width(); ++x) {
                const std::uint8_t a = row[4 * x + 3];
                row[4 * x] = raster::mul_div_255(color.r, a);
                row[4 * x + 1] = raster::mul_div_255(color.g, a);
                row[4 * x + 2] = raster::mul_div_255(color.b, a);
            }
        }
        raster::Paint paint;
        paint.alpha = static_cast<float>(alpha);
        paint.mode = s.derived().dabMode;
        c.draw_image(mask.view(), Transform::translation(origin.x, origin.y), paint,
                     raster::Sampling::nearest);
    }
};

namespace {

enum class Mode { continuousGrain, sizeTaper, continuous, dabs };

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

// Thins a long run of new points to about 32 pieces of equal path length.
void thin(std::span<const StrokePoint> run, std::vector<StrokePoint>& out) {
    out.clear();
    double total = 0;
    for (std::size_t i = 1; i < run.size(); ++i) {
        total += std::sqrt((run[i].x - run[i - 1].x) * (run[i].x - run[i - 1].x) +
                           (run[i].y - run[i - 1].y) * (run[i].y - run[i - 1].y));
    }
    const double step = std::max(1.0, total / 32);
    out.push_back(run.front());
    double walked = 0;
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
    const std::size_t from =
        std::min(static_cast<std::size_t>(std::max(0, state.segmentEndIndex)), points.size() - 1);
    if (from + 1 >= points.size()) return state;
    BrushStrokeState next = state;
    next.segmentEndIndex = static_cast<int>(points.size() - 1);
    Impl& im = *impl_;
    std::span<const StrokePoint> run = points.subspan(from);
    std::vector<StrokePoint> thinned;
    if (run.size() > 33) {
        thin(run, thinned);
        run = thinned;
    }
    const Mode mode = chooseMode(s, images, false, points.size());
    if (mode == Mode::continuousGrain) {
        if (const Surface* grain = im.grainSource(s, images)) {
            im.drawContinuousGrain(*target, nullptr, s, run, 0, *grain, state.grainOffset,
                                   state.strokeColorSeed, false);
        }
        return next;
    }
    if (mode == Mode::continuous) {
        im.drawContinuous(*target, s, run, 0, false, state.strokeColorSeed);
        return next;
    }
    im.places.clear();
    next.distSinceStamp =
        layout::placeDabs(run, 0, s, images.grain != nullptr, false, state.distSinceStamp,
                          im.places, walkedArea(*target, s));
    if (!im.places.empty()) {
        const Point segment{run.back().x - run.front().x, run.back().y - run.front().y};
        im.drawPlaces(*target, nullptr, s, images, drawnArea(*target, s), state.lastStamp, segment,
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
    layout::measure(points);
    const std::uint32_t seed =
        seeds.strokeSeed.value_or(random::seedFromPosition(points[0].x, points[0].y));
    const Mode mode = chooseMode(s, images, true, points.size());
    if (mode == Mode::continuousGrain && points.size() >= 2) {
        if (const Surface* grain = im.grainSource(s, images)) {
            im.drawContinuousGrain(*target, nullptr, s, points, 0, *grain, seeds.grainOffset,
                                   seeds.strokeColorSeed, true);
        }
        return;
    }
    if (mode == Mode::sizeTaper) {
        im.drawSizeTaper(*target, s, points, seeds.strokeColorSeed);
        return;
    }
    if (mode == Mode::continuous && points.size() >= 2) {
        im.drawContinuous(*target, s, points, 0, true, seeds.strokeColorSeed);
        return;
    }
    im.places = layout::strokeDabs(points, s, images.grain != nullptr, walkedArea(*target, s));
    const Point segment = points.size() >= 2
                              ? Point{points.back().x - points[0].x, points.back().y - points[0].y}
                              : Point{1, 0};
    im.drawPlaces(*target, nullptr, s, images, drawnArea(*target, s), std::nullopt, segment,
                  seeds.strokeColorSeed, seeds.grainOffset, seed, true);
}

raster::Surface BrushRenderer::renderBrushPreview(const ResolvedBrushSettings& settings,
                                                  BrushImages images) {
    const BrushDefinition& d = settings.definition();
    const bool stampPreview = d.useStampPreview;
    const int width = stampPreview ? 72 : 280;
    const int height = stampPreview ? 72 : 40;
    Surface out(width, height, raster::Rgba8{0xfa, 0xfa, 0xfa, 255});
    const double size = std::min(2 + std::clamp(d.previewStrokeSize, 0.0, 100.0) * 0.3,
                                 std::min(width, height) * (stampPreview ? 0.78 : 0.92));
    ToolValues tool = settings.tool();
    tool.size = size;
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
        for (int i = 0; i < 24; ++i) {
            const double a = i / 23.0;
            StrokePoint p;
            p.x = 16 + a * (width - 32);
            p.y = height / 2.0 + math::sin(1.4 * kPi * a) * 0.28 * height;
            p.pressure = d.pressureSensitivity ? 0.55 + 0.35 * math::sin(kPi * a) : 1;
            if (d.pressureOpacitySensitivity) p.opacityPressure = 0.08 + 0.92 * math::sin(kPi * a);
            p.velocity = 200 + 1000 * std::fabs(math::cos(2 * kPi * a));
            p.tiltMagnitude = d.tiltSize > 0 || d.tiltOpacity > 0 ? 0.6 * math::sin(kPi * a) : 0.0;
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
    std::vector<StrokePoint>& measured = impl_->scratchPoints;
    measured.assign(points.begin(), points.end());
    layout::measure(measured);
    // A single point is a zero-length piece: one disc.
    if (measured.size() == 1) measured.push_back(measured.front());
    // Each spot lies under about ten overlapping pieces. Multiplied, a colour would darken
    // itself towards black; darkened, it stays itself and the firmer (darker) piece wins. The
    // finished ink is multiplied onto the layer once by its caller. The preset has no edge
    // effects, so a piece is one plain line.
    Impl& im = *impl_;
    raster::Rect reach{
        std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
    im.forEachPiece(pencil, measured, first, false, std::nullopt, drawnArea(*target, pencil),
                    [&](const Impl::Piece& piece) {
                        if (!(piece.alpha > 0)) return;
                        im.strokePiece(*target, piece, piece.width, piece.color, BlendMode::darken,
                                       piece.alpha);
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
