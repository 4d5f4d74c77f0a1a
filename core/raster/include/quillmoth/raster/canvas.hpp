#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "quillmoth/raster/fill_rule.hpp"
#include "quillmoth/raster/image_draw.hpp"
#include "quillmoth/raster/mask.hpp"
#include "quillmoth/raster/paint.hpp"
#include "quillmoth/raster/path.hpp"
#include "quillmoth/raster/stroke_style.hpp"
#include "quillmoth/raster/surface.hpp"
#include "quillmoth/raster/text.hpp"
#include "quillmoth/raster/transform.hpp"

namespace quillmoth::raster {

namespace detail {
class CanvasScratch;
}

// The drawing context: draws paths, images and coverage onto one surface under a current
// transform and clip. Each call rasterises its geometry (anti-aliased by exact area coverage),
// colours it from the paint's shader, runs the paint's filter, applies the global alpha, and
// composites with the paint's blend mode inside the clip, as a 2D canvas does. Reuses its
// buffers between calls, so drawing thousands of dabs allocates nothing once warm.
class Canvas {
  public:
    explicit Canvas(SurfaceView target);
    ~Canvas();
    Canvas(Canvas&&) noexcept;
    Canvas& operator=(Canvas&&) noexcept;
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    SurfaceView target() const { return target_; }

    // Local-to-target mapping of later calls.
    const Transform& transform() const { return state_.transform; }
    void set_transform(const Transform& t) { state_.transform = t; }
    // Applies `t` in the local space (before the current transform), like translate or rotate.
    void concat(const Transform& t) { state_.transform = t.then(state_.transform); }

    // Narrows the clip to the inside of the path (clips combine); and to a mask in target pixels.
    void clip(const Path& path, FillRule rule = FillRule::nonzero);
    void clip(const Mask& mask);
    void reset_clip() { state_.clip.reset(); }
    const std::optional<Mask>& clip_mask() const { return state_.clip; }

    // Keeps the transform and the clip on a stack.
    void save();
    void restore();

    void fill(const Path& path, const Paint& paint, FillRule rule = FillRule::nonzero);
    void stroke(const Path& path, const StrokeStyle& style, const Paint& paint);
    void fill_rect(Rect rect, const Paint& paint);
    // Fills the whole target (inside the clip), as a fill of a rectangle covering it.
    void paint(const Paint& paint);

    // Draws an image mapped from its pixels by `image_to_local`, then the current transform. The
    // paint's shader is not used; its alpha, mode and filter are.
    void draw_image(ConstSurfaceView image, const Transform& image_to_local,
                    const Paint& paint = {}, Sampling sampling = Sampling::smooth);
    // Paints the shader through a coverage mask given in target pixels (text, selections).
    void fill_mask(const Mask& coverage, const Paint& paint);
    // One line of text with its start on the alphabetic baseline at `origin` (local space;
    // the transform's translation places it, text is not rotated or scaled). The paint's solid
    // colour fills it.
    void fill_text(TextRasterizer& text, const FontSpec& font, std::string_view line, Point origin,
                   const Paint& paint);

  private:
    template <class Draw>
    void draw_filtered(const Paint& paint, Rect device_bounds, Draw&& draw);
    template <class ForEachSpan>
    void composite_spans(const Paint& paint, ForEachSpan&& for_each_span, bool image_source,
                         ConstSurfaceView image, const Transform& image_to_target,
                         Sampling sampling);
    void composite_rasterized(const Paint& paint, FillRule rule);
    PixelRect drawable_area() const;

    struct State {
        Transform transform;
        std::optional<Mask> clip;
    };
    SurfaceView target_;
    State state_;
    std::vector<State> saved_;
    std::unique_ptr<detail::CanvasScratch> scratch_;
};

}  // namespace quillmoth::raster
