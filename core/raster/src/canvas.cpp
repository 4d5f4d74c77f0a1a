/*
 * Draws paths, strokes, images, masks and text onto a pixel target. Path and image geometry goes
 * through the current transform into the rasterizer held in scratch_, whose sweep hands out
 * coverage spans; SpanCompositor then colours, clips and blends those spans row by row. A paint
 * with a filter takes a detour: a second Canvas draws the content into a temporary layer, which is
 * filtered and composited like an image. The rasterizer is reused between draws, so it has to be
 * reset before edges are added, and swept only afterwards.
 */
#include "quillmoth/raster/canvas.hpp"

#include <cmath>
#include <cstring>

#include "blend_pixel.hpp"
#include "blend_rows.hpp"
#include "coverage_rasterizer.hpp"
#include "fill_path.hpp"
#include "paint_alpha.hpp"
#include "quillmoth/raster/composite.hpp"
#include "quillmoth/raster/local_target_bounds.hpp"
#include "shader_context.hpp"

namespace quillmoth::raster {

namespace detail {

// Working buffers kept between draws so their memory can be reused. Their contents mean nothing
// once a draw ends. Every constructed Canvas makes its own set, so the inner canvas of
// draw_filtered can't disturb the outer one.
class CanvasScratch {
  public:
    CoverageRasterizer rasterizer;
    FlatPath flat;
    Stroker stroker;
    std::vector<std::uint8_t> colors;
    std::vector<std::uint8_t> coverage;
    // Target pixels as they were before blending, needed by lerp_row to blend back under a soft
    // clip.
    std::vector<std::uint8_t> saved;
};

}  // namespace detail

namespace {

using detail::div255;

// The magnitude limit lets draw_image cast the value to int without overflow. NaN fails the first
// comparison and infinity the second.
bool is_whole(double v) {
    return std::floor(v) == v && std::fabs(v) < (1 << 30);
}

// Alpha scales all four channels because the colour is premultiplied: {200, 100, 0, 255} at alpha
// 128 becomes {100, 50, 0, 128}.
Rgba8 solid_with_alpha(Rgba8 premultiplied_solid, std::uint32_t alpha8) {
    if (alpha8 == 255) return premultiplied_solid;
    return {static_cast<std::uint8_t>(div255(premultiplied_solid.r * alpha8)),
            static_cast<std::uint8_t>(div255(premultiplied_solid.g * alpha8)),
            static_cast<std::uint8_t>(div255(premultiplied_solid.b * alpha8)),
            static_cast<std::uint8_t>(div255(premultiplied_solid.a * alpha8))};
}

// dst ← dst × (1 − mask): what a transparent source leaves inside a soft clip.
void fade_row(std::uint8_t* dst, const std::uint8_t* mask, int count) {
    // Without a mask the row is fully inside the clip, so nothing of it is kept.
    if (mask == nullptr) {
        std::memset(dst, 0, 4 * static_cast<std::size_t>(count));
        return;
    }
    for (int i = 0; i < count; ++i, dst += 4) {
        const std::uint32_t keep = 255U - mask[i];
        for (int c = 0; c < 4; ++c) dst[c] = static_cast<std::uint8_t>(div255(dst[c] * keep));
    }
}

// Composites coverage spans onto the target: the shader's colours, scaled by coverage, global
// alpha and (for modes that only touch the source's area) the clip; modes that also change the
// rest of the target are applied to it inside the clip.
class SpanCompositor {
  public:
    // Keeps references to the shader and the scratch buffers, so both must outlive the compositor.
    SpanCompositor(SurfaceView target, const Mask* clip, PixelRect area, const Paint& paint,
                   const detail::ShaderContext& shader, detail::CanvasScratch& scratch)
        : target_(target),
          clip_(clip),
          area_(area),
          mode_(paint.mode),
          alpha8_(detail::alpha_to_8bit(paint.alpha)),
          shader_(shader),
          s_(scratch),
          unbounded_(affects_outside_source(paint.mode)),
          next_row_(area.y) {
        // A solid colour takes in the global alpha once here; span() therefore leaves alpha out of
        // the coverage whenever solid_ is set, or it would count twice.
        if (shader.solid()) solid_ = solid_with_alpha(*shader.solid(), alpha8_);
    }

    // For modes that reach outside the source, rows must arrive in increasing y with at most one
    // span each: the rest of the row is faded at once, so a second span on it would wipe out the
    // first.
    void span(int y, int x, const std::uint8_t* cov, int count) {
        // Spans come clipped to the area already; keep to it anyway.
        if (y < area_.y || y >= area_.bottom()) return;
        const int x0 = std::max(x, area_.x);
        const int x1 = std::min(x + count, area_.right());
        // Rows skipped since the last span, and the parts of this row beside the span, have a
        // transparent source and are faded before blending.
        if (unbounded_) {
            clear_rows_until(y);
            fade(y, area_.x, x0);
            fade(y, x1, area_.right());
            next_row_ = y + 1;
        }
        if (x1 <= x0) return;
        // Moves the coverage along with the cut left edge: a span at x = 5 with 10 values in an
        // area starting at x = 10 skips 5 values and keeps 5.
        cov += x0 - x;
        count = x1 - x0;
        x = x0;
        const std::uint8_t* clip_row = clip_row_at(y, x);
        const bool fold_alpha = !solid_ && alpha8_ != 255;
        // Unbounded modes can't fold the clip into coverage, since low coverage there means
        // erasing the target, which would also erase pixels the clip should protect. They blend
        // first and use lerp_row afterwards.
        const bool fold_clip = clip_row != nullptr && !unbounded_;
        const std::uint8_t* c = cov;
        if (fold_alpha || fold_clip) {
            s_.coverage.resize(static_cast<std::size_t>(count));
            std::uint8_t* folded = s_.coverage.data();
            for (int i = 0; i < count; ++i) {
                std::uint32_t v = cov[i];
                // The factors multiply: full coverage 255 with alpha 128 gives 128, and a clip
                // value of 128 then brings it to 64.
                if (fold_alpha) v = div255(v * alpha8_);
                if (fold_clip) v = div255(v * clip_row[i]);
                folded[i] = static_cast<std::uint8_t>(v);
            }
            c = folded;
        }
        std::uint8_t* dst = target_.row(y) + 4 * static_cast<std::ptrdiff_t>(x);
        const bool lerp = unbounded_ && clip_row != nullptr;
        // The copy must be taken before blending overwrites the row.
        if (lerp) s_.saved.assign(dst, dst + 4 * static_cast<std::ptrdiff_t>(count));
        if (solid_) {
            detail::blend_color_row(mode_, dst, *solid_, c, count);
        } else {
            s_.colors.resize(4 * static_cast<std::size_t>(count));
            shader_.shade_row(x, y, count, unbounded_ ? nullptr : c, s_.colors.data());
            detail::blend_covered_row(mode_, dst, s_.colors.data(), c, count);
        }
        if (lerp) detail::lerp_row(dst, s_.saved.data(), clip_row, count);
    }

    // Must be called after the last span. If no span came at all, next_row_ still stands at the
    // top of the area, so an unbounded mode fades the whole of it.
    void finish() {
        if (unbounded_) clear_rows_until(area_.bottom());
    }

  private:
    // The mask is stored relative to its own bounds, while x and y are target pixels. The area
    // lies within those bounds, so the offset is not negative.
    const std::uint8_t* clip_row_at(int y, int x) const {
        if (clip_ == nullptr) return nullptr;
        return clip_->row(y) + (x - clip_->bounds().x);
    }
    void fade(int y, int from, int to) {
        if (to <= from) return;
        fade_row(target_.row(y) + 4 * static_cast<std::ptrdiff_t>(from), clip_row_at(y, from),
                 to - from);
    }
    void clear_rows_until(int y) {
        for (; next_row_ < y; ++next_row_) fade(next_row_, area_.x, area_.right());
    }

    SurfaceView target_;
    const Mask* clip_;
    PixelRect area_;
    BlendMode mode_;
    std::uint32_t alpha8_;
    const detail::ShaderContext& shader_;
    detail::CanvasScratch& s_;
    bool unbounded_;
    // In unbounded modes, every row of the area above this one is already dealt with.
    int next_row_;
    std::optional<Rgba8> solid_;
};

Rect inflate(Rect r, double by) {
    return {r.x0 - by, r.y0 - by, r.x1 + by, r.y1 + by};
}

// The size grows by twice the margin because both sides move: {10, 10, 20, 20} by 3 gives {7, 7,
// 26, 26}.
PixelRect inflate(PixelRect r, int by) {
    return {r.x - by, r.y - by, r.width + 2 * by, r.height + 2 * by};
}

// The paint for drawing inside a filter layer. Alpha and mode are left for compositing the
// finished layer, so they apply once, and the empty filter stops the inner draw from entering
// draw_filtered again.
Paint unfiltered_plain(const Paint& paint) {
    Paint inner = paint;
    inner.alpha = 1.0F;
    inner.mode = BlendMode::source_over;
    inner.filter = {};
    return inner;
}

}  // namespace

Canvas::Canvas(SurfaceView target)
    : target_(target), scratch_(std::make_unique<detail::CanvasScratch>()) {}
// The destructor and moves are defined here because destroying the unique_ptr needs the complete
// CanvasScratch type. A moved-from canvas has no scratch buffers and can't draw until another
// canvas is assigned to it.
Canvas::~Canvas() = default;
Canvas::Canvas(Canvas&&) noexcept = default;
Canvas& Canvas::operator=(Canvas&&) noexcept = default;

// Uses only the clip's bounding box; its per-pixel values are applied later, in SpanCompositor.
PixelRect Canvas::drawable_area() const {
    if (state_.clip) return intersect(target_.bounds(), state_.clip->bounds());
    return target_.bounds();
}

// The transform is applied now, so changing it later doesn't move the clip. Successive clips can
// only narrow the area.
void Canvas::clip(const Path& path, FillRule rule) {
    Mask mask = coverage_mask(path, rule, state_.transform, drawable_area());
    state_.clip = state_.clip ? state_.clip->intersected(mask) : std::move(mask);
}

// The mask is taken in target pixels and ignores the transform.
void Canvas::clip(const Mask& mask) {
    const Mask inside = mask.intersected(Mask(target_.bounds(), 255));
    state_.clip = state_.clip ? state_.clip->intersected(inside) : inside;
}

void Canvas::save() {
    saved_.push_back(state_);
}

// A restore without a matching save does nothing.
void Canvas::restore() {
    if (saved_.empty()) return;
    state_ = std::move(saved_.back());
    saved_.pop_back();
}

// The last stage shared by the drawing methods. for_each_span is given a sink and must call it in
// the row order SpanCompositor::span needs.
template <class ForEachSpan>
void Canvas::composite_spans(const Paint& paint, ForEachSpan&& for_each_span, bool image_source,
                             ConstSurfaceView image, const Transform& image_to_target,
                             Sampling sampling) {
    const PixelRect area = drawable_area();
    if (area.empty()) return;
    const detail::ShaderContext shader =
        image_source ? detail::ShaderContext(image, image_to_target, sampling, detail::Wrap::clamp)
                     : detail::ShaderContext(paint.shader, state_.transform);
    const Mask* clip = state_.clip ? &*state_.clip : nullptr;
    SpanCompositor compositor(target_, clip, area, paint, shader, *scratch_);
    // An invisible source skips its spans, yet finish() still runs, because unbounded modes change
    // the target even then.
    if (!shader.paints_nothing() && detail::alpha_to_8bit(paint.alpha) != 0) {
        for_each_span(
            [&](int y, int x, const std::uint8_t* cov, int n) { compositor.span(y, x, cov, n); });
    }
    compositor.finish();
}

// Expects the caller to have reset the rasterizer and added its edges.
void Canvas::composite_rasterized(const Paint& paint, FillRule rule) {
    auto& r = scratch_->rasterizer;
    composite_spans(
        paint, [&](auto&& sink) { r.sweep(rule, sink); }, false, {}, {}, Sampling::smooth);
}

template <class Draw>
void Canvas::draw_filtered(const Paint& paint, Rect device_bounds, Draw&& draw) {
    const int reach = paint.filter.reach();
    // A filter can spread colour past the shape's edge, so the layer is larger than the shape by
    // its reach.
    const PixelRect content = inflate(pixel_bounds(device_bounds), reach);
    // Content just outside the drawable area still matters: with a reach of 6, something 4 pixels
    // beyond the edge can spread into view.
    const PixelRect layer_rect = intersect(content, inflate(drawable_area(), reach));
    Surface layer(layer_rect.width, layer_rect.height);
    if (!layer.empty()) {
        Canvas inner(layer.view());
        // Shifts device space so the layer's corner becomes its origin: with layer_rect at (30,
        // 40), device point (35, 42) lands on layer pixel (5, 2).
        inner.set_transform(
            state_.transform.then(Transform::translation(-layer_rect.x, -layer_rect.y)));
        draw(inner, unfiltered_plain(paint));
        apply_filter(layer.view(), paint.filter);
    }
    // The filtered layer is then composited like an image placed on whole pixels.
    Paint outer = paint;
    // The outer paint keeps the alpha and mode that the inner one dropped.
    outer.filter = {};
    const Transform placed = Transform::translation(layer_rect.x, layer_rect.y);
    auto& r = scratch_->rasterizer;
    // Needed for an empty layer too: otherwise the sweep would find the edges of an earlier draw.
    r.reset(drawable_area());
    if (!layer.empty()) {
        const Rect quad{static_cast<double>(layer_rect.x), static_cast<double>(layer_rect.y),
                        static_cast<double>(layer_rect.right()),
                        static_cast<double>(layer_rect.bottom())};
        r.add_line({quad.x0, quad.y0}, {quad.x1, quad.y0});
        r.add_line({quad.x1, quad.y0}, {quad.x1, quad.y1});
        r.add_line({quad.x1, quad.y1}, {quad.x0, quad.y1});
        r.add_line({quad.x0, quad.y1}, {quad.x0, quad.y0});
    }
    composite_spans(
        outer, [&](auto&& sink) { r.sweep(FillRule::nonzero, sink); }, true, layer.view(), placed,
        Sampling::nearest);
}

void Canvas::fill(const Path& path, const Paint& paint, FillRule rule) {
    if (!paint.filter.empty()) {
        draw_filtered(paint, transform_bounds(state_.transform, path.bounds()),
                      [&](Canvas& c, const Paint& p) { c.fill(path, p, rule); });
        return;
    }
    auto& s = *scratch_;
    s.rasterizer.reset(drawable_area());
    detail::add_fill_path(s.rasterizer, s.flat, path, state_.transform);
    composite_rasterized(paint, rule);
}

void Canvas::stroke(const Path& path, const StrokeStyle& style, const Paint& paint) {
    if (!paint.filter.empty()) {
        // Stroke width is in local units, so the bounds grow before the transform is applied.
        const Rect local = inflate(path.bounds(), detail::stroke_reach(style));
        draw_filtered(paint, transform_bounds(state_.transform, local),
                      [&](Canvas& c, const Paint& p) { c.stroke(path, style, p); });
        return;
    }
    auto& s = *scratch_;
    s.rasterizer.reset(drawable_area());
    detail::add_stroke_path(s.rasterizer, s.flat, s.stroker, path, style, state_.transform);
    // With the nonzero rule, parts of the outline that overlap in the same direction stay filled;
    // even-odd would cut holes there.
    composite_rasterized(paint, FillRule::nonzero);
}

void Canvas::fill_rect(Rect rect, const Paint& paint) {
    Path p;
    p.rect(rect);
    fill(p, paint);
}

// Fills the whole target by mapping its corners back to local space, where fill() transforms them
// forward again; shader coordinates thus stay local. At scale 2, corner (100, 80) becomes (50,
// 40). A transform without an inverse draws nothing.
void Canvas::paint(const Paint& paint) {
    const auto inverse = state_.transform.inverted();
    if (!inverse) return;
    const PixelRect a = target_.bounds();
    const Rect all{static_cast<double>(a.x), static_cast<double>(a.y),
                   static_cast<double>(a.right()), static_cast<double>(a.bottom())};
    Path p;
    p.move_to(inverse->apply({all.x0, all.y0}))
        .line_to(inverse->apply({all.x1, all.y0}))
        .line_to(inverse->apply({all.x1, all.y1}))
        .line_to(inverse->apply({all.x0, all.y1}))
        .close();
    fill(p, paint);
}

void Canvas::draw_image(ConstSurfaceView image, const Transform& image_to_local, const Paint& paint,
                        Sampling sampling) {
    const Transform m = image_to_local.then(state_.transform);
    const Rect image_rect{0, 0, static_cast<double>(image.width()),
                          static_cast<double>(image.height())};
    if (!paint.filter.empty()) {
        draw_filtered(paint, transform_bounds(m, image_rect), [&](Canvas& c, const Paint& p) {
            c.draw_image(image, image_to_local, p, sampling);
        });
        return;
    }
    // A whole-pixel move needs no resampling or edge coverage, so the pixels are blended directly.
    // A clip rules this out because composite() takes none.
    if (!state_.clip && m.is_translation() && is_whole(m.e) && is_whole(m.f)) {
        composite(target_, image, static_cast<int>(m.e), static_cast<int>(m.f),
                  {paint.mode, paint.alpha});
        return;
    }
    auto& r = scratch_->rasterizer;
    r.reset(drawable_area());
    // An empty image or a flattening transform adds no edges, but compositing still runs for the
    // modes that clear around the source.
    if (!image.empty() && m.inverted()) {
        const double w = image.width();
        const double h = image.height();
        const Point c[] = {m.apply({0, 0}), m.apply({w, 0}), m.apply({w, h}), m.apply({0, h})};
        for (int i = 0; i < 4; ++i) r.add_line(c[i], c[(i + 1) % 4]);
    }
    composite_spans(
        paint, [&](auto&& sink) { r.sweep(FillRule::nonzero, sink); }, true, image, m, sampling);
}

// The mask is placed in target pixels, while the paint's shader still follows the transform. One
// span per row, top to bottom, meets SpanCompositor's order rule.
void Canvas::fill_mask(const Mask& coverage, const Paint& paint) {
    const PixelRect b = intersect(coverage.bounds(), drawable_area());
    composite_spans(
        paint,
        [&](auto&& sink) {
            for (int y = b.y; y < b.bottom(); ++y) {
                sink(y, b.x, coverage.row(y) + (b.x - coverage.bounds().x), b.width);
            }
        },
        false, {}, {}, Sampling::smooth);
}

void Canvas::fill_text(TextRasterizer& text, const FontSpec& font, std::string_view line,
                       Point origin, const Paint& paint) {
    // The text image carries the colour itself; a shader that isn't a plain colour gives black
    // text.
    const Rgba8* color = std::get_if<Rgba8>(&paint.shader);
    const TextImage image = text.draw(font, line, state_.transform.apply(origin),
                                      color != nullptr ? *color : Rgba8{0, 0, 0, 255});
    const Transform saved = state_.transform;
    // The origin has already been transformed, so drawing under the old transform would apply it
    // twice.
    state_.transform = Transform::identity();
    draw_image(image.pixels.view(), Transform::translation(image.left, image.top), paint,
               Sampling::nearest);
    state_.transform = saved;
}

// The box around the target in local coordinates, with the margin in local units too. A transform
// without an inverse gives a default Rect.
Rect local_target_bounds(const Canvas& canvas, double margin) {
    const std::optional<Transform> inverse = canvas.transform().inverted();
    if (!inverse) return {};
    const PixelRect px = canvas.target().bounds();
    const Rect r = transform_bounds(
        *inverse, {double(px.x), double(px.y), double(px.right()), double(px.bottom())});
    return {r.x0 - margin, r.y0 - margin, r.x1 + margin, r.y1 + margin};
}

}  // namespace quillmoth::raster
