/*
 * Draws one stamp whose colour is textured by a grain image. dabMask must run first: it renders
 * the tip in white into scratch.mask and returns where that mask sits on the canvas.
 * drawGrainStamp colours the mask, builds a grain layer of the same size, multiplies it into the
 * stamp and places the result. The layers live in RenderScratch and are overwritten by the next
 * stamp, so the order of steps within a stamp matters.
 */
#include "grain_stamp.hpp"

#include <algorithm>
#include <cmath>

#include "brush_layout.hpp"
#include "quillmoth/brush/brush_math.hpp"
#include "quillmoth/brush/brush_random.hpp"
#include "quillmoth/brush/brush_tuning.hpp"
#include "quillmoth/raster/image_draw.hpp"

namespace quillmoth::brush {

using raster::BlendMode;
using raster::Canvas;
using raster::Point;
using raster::Rgb8;
using raster::Surface;
using raster::Transform;
using namespace tuning;

namespace {

constexpr double kPi = math::kPi;

// Settings are percentages around a neutral factor of 1, so a brightness of -50 gives 0.5.
// Inversion is added last and acts on the adjusted grain.
raster::Filter grainFilter(const BrushDefinition& d) {
    raster::Filter f;
    if (d.grainBrightness != 0 || d.grainContrast != 0) {
        f.brightness(1 + d.grainBrightness / 100);
        f.contrast(1 + d.grainContrast / 100);
    }
    if (d.grainInvert) f.invert(1);
    return f;
}

// Blurs the grain layer along the stroke's normal by drawing it shifted several times.
void smear(RenderScratch& scratch, const Dab& dab, double c, double sign) {
    // The layer is both source and target, so it is copied before being cleared.
    scratch.smearSource = scratch.grainLayer;
    scratch.grainLayer.clear();
    const double distance = (kSmearBaseDistance + kSmearDistance * c) * c;
    const int passes =
        std::max(kMinSmearPasses, static_cast<int>(std::ceil(kSmearBasePasses + kSmearPasses * c)));
    // The sum of the fading weights. Dividing by it makes the shifted copies add up to
    // kSmearWeight * c, which together with the base copy's 1 - kSmearWeight * c gives 1, so the
    // smear keeps the overall brightness.
    double total = 0;
    for (int i = 1; i <= passes; ++i) total += 1 - kSmearFade * i / passes;
    const raster::ImageOptions base{BlendMode::lighter, static_cast<float>(1 - kSmearWeight * c),
                                    raster::Sampling::smooth};
    raster::draw_image(scratch.grainLayer.view(), scratch.smearSource.view(), Transform::identity(),
                       base);
    for (int i = 1; i <= passes; ++i) {
        // Copies move to one side along the normal (-ty, tx), with sign choosing the side; the
        // last one reaches the full distance.
        const double shift = distance * i / passes;
        const double weight = kSmearWeight * c * (1 - kSmearFade * i / passes) / total;
        raster::draw_image(
            scratch.grainLayer.view(), scratch.smearSource.view(),
            Transform::translation(-dab.ty * sign * shift, dab.tx * sign * shift),
            {BlendMode::lighter, static_cast<float>(weight), raster::Sampling::smooth});
    }
}

// The grain's offset (u, v) and rotation in degrees for a moving grain at this dab.
struct GrainPlace {
    // The offset is measured in canvas pixels, after the grain has been scaled.
    double u = 0;
    double v = 0;
    double angleDeg = 0;
};

// Blends two motions by grainMovement. At 100 the offset follows the dab's position; at 0 it
// depends on the distance travelled along the path. Rotation r adds a sideways drift that grows
// with that distance.
GrainPlace movingGrainPlace(const BrushDefinition& d, const Dab& dab, double g, double r) {
    GrainPlace place;
    const double m = std::clamp(d.grainMovement / 100, 0.0, 1.0);
    const double drag = 1 - m;
    place.u = dab.x * g;
    place.v = dab.y * g;
    const double L = dab.point.arcLength;
    if (drag > kGrainEpsilon) {
        // drag enters squared here and once more in the blend below, so at half drag this part
        // falls to an eighth.
        const double k = L * drag * drag * kGrainDrag * g;
        place.u = dab.tx * k * drag + place.u * m;
        place.v = dab.ty * k * drag + place.v * m;
    }
    if (r != 0) {
        const double sg = r > 0 ? 1 : -1;
        place.u += -dab.ty * sg * L * std::fabs(r) * kGrainRotationTravel * g;
        place.v += dab.tx * sg * L * std::fabs(r) * kGrainRotationTravel * g;
    }
    if (std::fabs(r) >= kGrainEpsilon) {
        double a = math::atan2(dab.ty, dab.tx);
        // With a previous tangent the angle is the turn since then, otherwise the path's own
        // direction. The wrap keeps turns short: from 170 to -170 degrees is -340, which becomes
        // 20.
        if (dab.prevTangent && (dab.prevTangent->x != 0 || dab.prevTangent->y != 0)) {
            a = a - math::atan2(dab.prevTangent->y, dab.prevTangent->x);
            while (a > kPi) a -= 2 * kPi;
            while (a < -kPi) a += 2 * kPi;
        }
        // A turn of 20 degrees with r at 0.5 gives (20 + 180) * 0.5 = 100.
        place.angleDeg = (a * 180 / kPi + 180 * (r > 0 ? 1 : -1)) * std::fabs(r);
    }
    return place;
}

// fmod keeps the sign of its first argument, so a negative remainder is moved up: -3 in a tile of
// 10 gives 7. A tile without size gives 0 in place of a division by zero.
double positiveMod(double a, double b) {
    if (!(b > 0)) return 0.0;
    const double m = std::fmod(a, b);
    return m < 0 ? m + b : m;
}

// Fills `grainLayer` (the size of `mask`, whose top-left sits at `origin` on the canvas) with
// the grain placed for this stamp and keeps it inside the mask.
void makeGrainLayer(RenderScratch& scratch, const ResolvedBrushSettings& s, const Dab& dab,
                    const Surface& grain, Point origin, const std::optional<Point>& offset,
                    bool texturized) {
    const BrushDefinition& d = s.definition();
    const int w = scratch.mask.width();
    const int h = scratch.mask.height();
    ensureSize(scratch.grainLayer, w, h);
    // The texturized scale ignores the dab's diameter; otherwise pressure would change the grain's
    // size under a fixed canvas point.
    const double g = texturized ? std::max(kMinTexturizedGrainScale, d.grainScale / 100)
                                : grainScaleFactor(d, dab.diameter);
    const double r = std::clamp(d.grainRotation / 100, -1.0, 1.0);
    // A texturized grain is fixed on the canvas: the grain pixel under a canvas point never
    // changes.
    GrainPlace place =
        texturized ? GrainPlace{origin.x, origin.y, 0} : movingGrainPlace(d, dab, g, r);
    // A texturized grain takes no offset, which would shift it off its fixed place.
    if (offset && !texturized) {
        place.u += offset->x;
        place.v += offset->y;
    }
    const double tileW = grain.width() * g;
    const double tileH = grain.height() * g;
    const double ou = texturized ? place.u : positiveMod(place.u, tileW);
    const double ov = texturized ? place.v : positiveMod(place.v, tileH);
    const double cx = w / 2.0;
    const double cy = h / 2.0;
    // Scales the grain, shifts it, then turns it about the layer's centre. Without a turn, layer
    // pixel p shows grain pixel (p + ou) / g. For a texturized grain at g 0.5, origin 120 with
    // pixel 5 and origin 100 with pixel 25 both show 250.
    const Transform pattern = Transform::translation(cx, cy)
                                  .pre_rotate(place.angleDeg * kPi / 180)
                                  .pre_translate(-cx - ou, -cy - ov)
                                  .pre_scale(g, g);
    Canvas& gc = scratch.grainCanvas.on(scratch.grainLayer);
    raster::Paint paint = raster::Paint::pattern({grain.view(), pattern, true});
    paint.filter = grainFilter(d);
    gc.paint(paint);
    // The smear comes before the mask is applied, as its shifted copies would otherwise spill past
    // the tip's edge.
    if (!texturized && std::fabs(r) >= kGrainEpsilon) {
        smear(scratch, dab, std::fabs(r), r > 0 ? 1 : -1);
    }
    raster::draw_image(scratch.grainLayer.view(), scratch.mask.view(), Transform::identity(),
                       {BlendMode::destination_in, 1, raster::Sampling::nearest});
}

// Keeps the grain layer under soft bands across the stroke, each of its own depth.
void applyDepthBands(RenderScratch& scratch, const ResolvedBrushSettings& s, const Dab& dab,
                     Point origin) {
    const BrushDefinition& d = s.definition();
    const double j = d.grainDepthJitter / 100;
    const double depth = std::clamp(d.grainDepth / 100, 0.0, 1.0);
    // The minimum is capped at the depth, so the range between them cannot turn negative.
    const double mn = std::min(std::clamp(d.grainDepthMinimum / 100, 0.0, 1.0), depth);
    const double bandWidth = std::max(kMinBandWidth, std::max(kBandWidth, 2 * s.derived().size));
    ensureSize(scratch.bands, scratch.mask.width(), scratch.mask.height());
    Canvas& bc = scratch.bandCanvas.on(scratch.bands);
    const double angle = math::atan2(dab.ty, dab.tx);
    // Puts the bands' zero at the first place of the path and their x axis along the stroke, so
    // stamps on a straight path share the same bands.
    bc.concat(
        Transform::translation(dab.origin.x - origin.x, dab.origin.y - origin.y).pre_rotate(angle));
    const double cx = dab.x - dab.origin.x;
    const double cy = dab.y - dab.origin.y;
    const double along = cx * dab.tx + cy * dab.ty;
    // Width plus height is at least the layer's diagonal, so the bands cover it at whatever angle
    // they lie.
    const double reach = scratch.mask.width() + scratch.mask.height();
    // With along 500, reach 100 and bands 200 wide, k runs from 2 to 3, covering 300 to 700.
    const int k0 = static_cast<int>(std::floor((along - reach) / bandWidth));
    const int k1 = static_cast<int>(std::ceil((along + reach) / bandWidth));
    raster::Paint paint = raster::Paint::solid(Rgb8{255, 255, 255}, 1);
    paint.filter =
        raster::Filter().blur(std::max(1.0, std::floor(kBandBlurOfWidth * bandWidth + 0.5)));
    for (int k = k0; k <= k1; ++k) {
        // The jitter moves the depth towards a value hashed from the band's index. Depth 0.8,
        // minimum 0.2, hash 0.5 and j 0.5 aim at 0.5 and give 0.65.
        const double alpha =
            depth + (mn + random::hash(k, 0, random::kDepthBands) * (depth - mn) - depth) * j;
        paint.alpha = static_cast<float>(std::clamp(alpha, 0.0, 1.0));
        bc.fill_rect({k * bandWidth - bandWidth / 2, -reach, k * bandWidth + bandWidth / 2, reach},
                     paint);
    }
    raster::draw_image(scratch.grainLayer.view(), scratch.bands.view(), Transform::identity(),
                       {BlendMode::destination_in, 1, raster::Sampling::nearest});
}

// The grain's depth at this stamp: the brush's depth moved towards a seeded depth by the jitter.
double stampDepth(const BrushDefinition& d, const Dab& dab) {
    const double depthFull = std::clamp(d.grainDepth / 100, 0.0, 1.0);
    const double j = d.grainDepthJitter / 100;
    double depth = depthFull;
    if (j > 0) {
        const double mn = std::min(std::clamp(d.grainDepthMinimum / 100, 0.0, 1.0), depthFull);
        // Hashed from the stamp's seeds, so repeated stamps on one centre can differ in depth.
        const double target =
            mn + random::hash(dab.seedX, dab.seedY, random::kGrainDepth) * (depthFull - mn);
        depth += (target - depth) * j;
    }
    return depth;
}

}  // namespace

// Needs scratch.mask as dabMask left it for this same dab, with origin being the value it
// returned. With jitter, the stamp's depth just decides whether grain is applied, and the bands
// set its strength.
void drawGrainStamp(RenderScratch& scratch, Canvas& c, Canvas* tint, const ResolvedBrushSettings& s,
                    const Dab& dab, const Surface& grain, Point origin,
                    const std::optional<Point>& offset, bool texturized) {
    const BrushDefinition& d = s.definition();
    const double j = d.grainDepthJitter / 100;
    const double depth = stampDepth(d, dab);
    Surface& stamp = scratch.stamp;
    const int w = scratch.mask.width();
    const int h = scratch.mask.height();
    // The new surface holds arbitrary pixels, so tintByAlpha has to fill it before anything blends
    // onto it.
    if (stamp.width() != w || stamp.height() != h) stamp = Surface::uninitialized(w, h);
    tintByAlpha(scratch.mask.view(), stamp.view(), dab.strokeColor);
    if (depth > 0) {
        makeGrainLayer(scratch, s, dab, grain, origin, offset, texturized);
        if (j > 0) applyDepthBands(scratch, s, dab, origin);
        if (j <= 0 && depth < 1) {
            // The plain colour laid back over the grained stamp at 1 − depth.
            scratch.smearSource = stamp;
            // smearSource can be borrowed for the plain copy because makeGrainLayer has finished
            // with it.
            raster::draw_image(stamp.view(), scratch.grainLayer.view(), Transform::identity(),
                               {BlendMode::multiply, 1, raster::Sampling::nearest});
            // At depth 0.7 the plain colour returns at 0.3, which weakens the grain without
            // thinning the stamp.
            raster::draw_image(
                stamp.view(), scratch.smearSource.view(), Transform::identity(),
                {BlendMode::source_over, static_cast<float>(1 - depth), raster::Sampling::nearest});
        } else {
            raster::draw_image(stamp.view(), scratch.grainLayer.view(), Transform::identity(),
                               {BlendMode::multiply, 1, raster::Sampling::nearest});
        }
    }
    const Transform place = Transform::translation(origin.x, origin.y);
    raster::Paint paint;
    paint.alpha = static_cast<float>(dab.alpha);
    // With a tint canvas the stamp is painted there and its shape is erased from c. The mode
    // changes after the first draw, so the tint canvas is painted normally.
    if (tint != nullptr) {
        tint->draw_image(stamp.view(), place, paint, raster::Sampling::nearest);
        paint.mode = BlendMode::destination_out;
    }
    c.draw_image(stamp.view(), place, paint, raster::Sampling::nearest);
}

Point dabMask(RenderScratch& scratch, const ResolvedBrushSettings& s, const Dab& dab,
              const Surface* stampImage) {
    // A blur too small to show is replaced by a slight one in proportion to the diameter, which
    // softens the mask's edge.
    const double b = dab.blur > kMinBlur ? dab.blur : kMaskBlurOfDiameter * dab.diameter;
    // Leaves room for the blur and two more pixels on both sides: diameter 20 with blur 3 gives
    // 30.
    const int side = static_cast<int>(std::ceil(2 * (dab.diameter / 2 + b + 2)));
    // The corner is a whole pixel and the fraction stays in the local centre: x 50.3 with side 30
    // gives origin 35 and centre 15.3.
    const Point origin{std::floor(dab.x - side / 2.0), std::floor(dab.y - side / 2.0)};
    ensureSize(scratch.mask, side, side);
    Canvas& mc = scratch.maskCanvas.on(scratch.mask);
    Dab local = dab;
    local.x -= origin.x;
    local.y -= origin.y;
    local.blur = b;
    local.alpha = 1;
    local.color = {255, 255, 255};
    mc.concat(dabTransform(local));
    raster::Paint paint = raster::Paint::solid(Rgb8{255, 255, 255}, 1);
    paint.filter = blurFilter(b);
    // An image tip without its image falls back to round, which also makes the dereference of
    // stampImage below valid.
    const TipShape tip = s.derived().tip == TipShape::image && stampImage == nullptr
                             ? TipShape::round
                             : s.derived().tip;
    if (tip == TipShape::image) {
        const Surface& image = scratch.tinted(*stampImage, {255, 255, 255});
        // Stretches the image to a square of the dab's diameter, centred on the origin, whatever
        // its proportions. The lower bound of 1 avoids dividing by zero for an empty image.
        mc.draw_image(image.view(),
                      Transform::translation(-dab.diameter / 2, -dab.diameter / 2)
                          .pre_scale(dab.diameter / std::max(1, image.width()),
                                     dab.diameter / std::max(1, image.height())),
                      paint);
    } else {
        tipPath(scratch.path, tip, dab.diameter, 1);
        mc.fill(scratch.path, paint);
    }
    return origin;
}

}  // namespace quillmoth::brush
