/*
 * Draws images by way of a temporary Canvas over the target, and resizes by drawing into a new
 * surface with a scaling transform.
 */
#include "quillmoth/raster/image_draw.hpp"

#include "quillmoth/raster/canvas.hpp"

namespace quillmoth::raster {

void draw_image(SurfaceView target, ConstSurfaceView image, const Transform& image_to_target,
                const ImageOptions& options) {
    Canvas canvas(target);
    Paint paint;
    paint.alpha = options.alpha;
    paint.mode = options.mode;
    canvas.draw_image(image, image_to_target, paint, options.sampling);
}

Surface resize_image(ConstSurfaceView image, int width, int height) {
    Surface out(width, height);
    if (out.empty() || image.empty()) return out;
    // Each factor is new size over old, so 50 pixels widened to 100 scale by 2.
    draw_image(out.view(), image,
               Transform::scaling(static_cast<double>(width) / image.width(),
                                  static_cast<double>(height) / image.height()),
               {BlendMode::copy, 1.0F, Sampling::smooth});
    return out;
}

}  // namespace quillmoth::raster
