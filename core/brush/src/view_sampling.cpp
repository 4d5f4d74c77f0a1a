/*
 * Relates document texels to display pixels, where one texel covers scale × dpr pixels.
 */
#include "quillmoth/brush/view_sampling.hpp"

#include <algorithm>
#include <cmath>

namespace quillmoth::brush {

double viewFootprint(const CompositeView& view) {
    const double pixelsPerTexel = view.scale * view.dpr;
    // A zero or negative scale reads as one texel per pixel, avoiding the division.
    return pixelsPerTexel > 0 ? 1.0 / pixelsPerTexel : 1.0;
}

int viewSampleTaps(const CompositeView& view) {
    // A tolerance for scales such as 1 / 3 × 3 that miss 1 by a rounding.
    const double footprint = viewFootprint(view);
    // At scale 0.25 and dpr 1 the footprint is 4, giving 2 taps before the cap; at full size or
    // larger it is 0.
    if (footprint <= 1.0 + 1e-9) return 0;
    return std::clamp(static_cast<int>(std::ceil(footprint / 2.0 - 1e-9)), 1, kMaxViewTaps);
}

DisplayRect displayRectOfDocument(DisplayRect documentRect, const CompositeView& view) {
    const double perTexel = view.scale * view.dpr;
    const double left = view.x * view.dpr + documentRect.x * perTexel;
    const double top = view.y * view.dpr + documentRect.y * perTexel;
    const double right = left + documentRect.width * perTexel;
    const double bottom = top + documentRect.height * perTexel;
    // Rounds outwards and adds a pixel on each side.
    const int x0 = static_cast<int>(std::floor(left)) - 1;
    const int y0 = static_cast<int>(std::floor(top)) - 1;
    const int x1 = static_cast<int>(std::ceil(right)) + 1;
    const int y1 = static_cast<int>(std::ceil(bottom)) + 1;
    return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace quillmoth::brush
