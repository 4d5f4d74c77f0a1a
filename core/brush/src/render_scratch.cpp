/*
 * Keeps the canvases, grain and tinted stamp that drawing reuses from dab to dab. Each cache
 * compares what it remembers with what is asked for and remakes its content only on a difference.
 * The tinted stamp and procedural grain are returned as references into the scratch, so a later
 * call with other values changes what they show.
 */
#include "render_scratch.hpp"

#include <algorithm>
#include <utility>

namespace quillmoth::brush {

using raster::Canvas;
using raster::Rgb8;
using raster::Surface;
using raster::Transform;

Canvas& ReusableCanvas::on(Surface& surface) {
    const raster::SurfaceView view = surface.view();
    // A surface may be replaced by one of another size or at another address, so both are compared
    // before the old canvas is used again.
    if (!canvas_ || data_ != view.row(0) || width_ != view.width() || height_ != view.height()) {
        canvas_.emplace(view);
        data_ = view.row(0);
        width_ = view.width();
        height_ = view.height();
    }
    // The last user's transform and clip would otherwise carry over; pieceMask, for one, adds a
    // translation on each use.
    canvas_->set_transform(Transform::identity());
    canvas_->reset_clip();
    return *canvas_;
}

void ensureSize(Surface& s, int w, int h) {
    if (s.width() != w || s.height() != h) {
        s = Surface(w, h);
    } else {
        s.clear();
    }
}

raster::Surface makeProceduralGrain(double textureAmount) {
    Surface grain(256, 256, raster::Rgba8{0xd8, 0xd8, 0xd8, 255});
    Canvas canvas(grain.view());
    // The radius reaches just past the corners, which lie about 181 from the centre, so the whole
    // square stays inside the gradient.
    raster::RadialGradient gradient{{128, 128},
                                    0,
                                    184.32,
                                    {{0, {0x2a, 0x2a, 0x2a, 255}},
                                     {0.45, {0x8a, 0x8a, 0x8a, 255}},
                                     {1, {0xec, 0xec, 0xec, 255}}}};
    canvas.fill_rect({0, 0, 256, 256}, raster::Paint::radial(std::move(gradient)));
    // The erosion strength never falls below 0.65: a textureAmount of 40 gives 0.65, 80 gives 0.8.
    erodePaperGrain(grain.view(), {0, 0, 256, 256}, std::max(0.65, textureAmount / 100));
    return grain;
}

void tintByAlpha(raster::ConstSurfaceView from, raster::SurfaceView to, Rgb8 color) {
    for (int y = 0; y < from.height(); ++y) {
        const std::uint8_t* in = from.row(y);
        std::uint8_t* out = to.row(y);
        for (int x = 0; x < from.width(); ++x) {
            // Only alpha is read, and it is written back unchanged, which is what lets both views
            // share pixels. A channel of 200 at alpha 128 becomes 100.
            const std::uint8_t a = in[4 * x + 3];
            out[4 * x] = raster::mul_div_255(color.r, a);
            out[4 * x + 1] = raster::mul_div_255(color.g, a);
            out[4 * x + 2] = raster::mul_div_255(color.b, a);
            out[4 * x + 3] = a;
        }
    }
}

const Surface* RenderScratch::grainSource(const ResolvedBrushSettings& s, BrushImages images) {
    // A supplied photo is used even when the brush is not marked as textured.
    if (images.grain != nullptr) return images.grain;
    if (!s.derived().textured) return nullptr;
    return &proceduralFor(s.definition());
}

const Surface& RenderScratch::proceduralFor(const BrushDefinition& d) {
    if (procedural.empty() || proceduralKey[0] != d.grainScale ||
        proceduralKey[1] != d.textureAmount) {
        procedural = makeProceduralGrain(d.textureAmount);
        proceduralKey[0] = d.grainScale;
        proceduralKey[1] = d.textureAmount;
    }
    return procedural;
}

const Surface& RenderScratch::tinted(const Surface& image, Rgb8 color) {
    // The image is recognised by its address and size, not by its pixels.
    if (tintedFrom == &image && tintedColor == color && !tintedStamp.empty() &&
        tintedStamp.width() == image.width() && tintedStamp.height() == image.height()) {
        return tintedStamp;
    }
    if (tintedStamp.width() != image.width() || tintedStamp.height() != image.height()) {
        // Uninitialised memory is enough, as tintByAlpha writes all four bytes of each pixel.
        tintedStamp = Surface::uninitialized(image.width(), image.height());
    }
    tintByAlpha(image.view(), tintedStamp.view(), color);
    tintedFrom = &image;
    tintedColor = color;
    return tintedStamp;
}

}  // namespace quillmoth::brush
