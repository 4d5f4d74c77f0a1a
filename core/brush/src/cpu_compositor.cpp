/*
 * Composites layers in memory into a display buffer of four bytes per pixel. Layers live in a
 * table keyed by texture id; uploads change their bytes, and the display follows only at the next
 * render. Both render calls end in drawRegion, which clears a region, lays down the paper and
 * blends the layers in the order given. A view set by showView overrides the one passed to a
 * render. displayWhole_ records whether the display holds a complete picture; resizing or changing
 * the view clears it, which turns the next partial render into a full one.
 */
#include "quillmoth/brush/cpu_compositor.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <utility>

#include "quillmoth/brush/elapsed_time.hpp"
#include "quillmoth/brush/layer_blend.hpp"
#include "quillmoth/brush/view_sampling.hpp"

namespace quillmoth::brush {

// Reuses a spare buffer only on an exact size match. A reused buffer still holds its former bytes;
// uploadFull replaces them all.
CpuCompositor::Pixels CpuCompositor::takePixels(std::size_t size) {
  const auto same =
      std::find_if(spare_.begin(), spare_.end(), [size](const Pixels &pixels) {
        return pixels.size() == size;
      });
  if (same == spare_.end())
    return Pixels(size);
  // The buffer is moved out before the erase, which destroys the list entry and invalidates the
  // iterator.
  Pixels pixels = std::move(*same);
  spare_.erase(same);
  spareBytes_ -= size;
  return pixels;
}

// Negative sizes become 0 and give an empty layer. Widening to size_t before multiplying keeps
// large sizes from overflowing int.
LayerTexture CpuCompositor::createLayer(int width, int height) {
  const int w = std::max(0, width);
  const int h = std::max(0, height);
  const std::uint32_t id = nextTexture_++;
  textures_.emplace(id, Texture{w, h, takePixels(std::size_t(w) * h * 4)});
  return {id, w, h};
}

// An unknown handle is ignored, so deleting twice does no harm. The buffer is kept for takePixels
// if the spare total stays within kSpareBytes, and is otherwise freed on return.
void CpuCompositor::deleteLayer(const LayerTexture &handle) {
  const auto it = textures_.find(handle.texture);
  if (it == textures_.end())
    return;
  Pixels pixels = std::move(it->second.pixels);
  textures_.erase(it);
  if (!pixels.empty() && spareBytes_ + pixels.size() <= kSpareBytes) {
    spareBytes_ += pixels.size();
    spare_.push_back(std::move(pixels));
  }
}

// The span views the layer's own storage, so later uploads show through it and it must not be used
// after deleteLayer.
std::span<const std::uint8_t>
CpuCompositor::texturePixels(const LayerTexture &handle) const {
  const auto it = textures_.find(handle.texture);
  if (it == textures_.end())
    return {};
  return it->second.pixels;
}

// Expects pixels to point at the source pixel for (x, y) and rowLength to count pixels, not bytes.
// The rectangle is clipped to the texture, and the source start moves with it: at x = -2 the copy
// skips two source pixels, or 8 bytes, in each row.
void CpuCompositor::writeRect(Texture &texture, const std::uint8_t *pixels,
                              int rowLength, int x, int y, int width,
                              int height) {
  const ElapsedTime timed(times_.uploadMs, times_.uploads);
  const int x0 = std::max(0, x);
  const int y0 = std::max(0, y);
  const int x1 = std::min(texture.width, x + width);
  const int y1 = std::min(texture.height, y + height);
  if (x1 <= x0 || y1 <= y0)
    return;
  const auto bytes = static_cast<std::size_t>(x1 - x0) * 4;
  for (int row = y0; row < y1; ++row) {
    const std::uint8_t *from =
        pixels +
        (static_cast<std::ptrdiff_t>(row - y) * rowLength + (x0 - x)) * 4;
    std::memcpy(texture.pixels.data() +
                    (static_cast<std::size_t>(row) * texture.width + x0) * 4,
                from, bytes);
  }
}

// The surface must cover the whole texture with tightly packed rows. A shorter one is ignored, and
// surplus bytes are not read.
void CpuCompositor::uploadFull(const LayerTexture &handle,
                               std::span<const std::uint8_t> surface) {
  const auto it = textures_.find(handle.texture);
  if (it == textures_.end() || surface.size() < it->second.pixels.size())
    return;
  std::memcpy(it->second.pixels.data(), surface.data(),
              it->second.pixels.size());
}

// Here the source holds just the rectangle, so its row length is width. The position may be
// negative, as writeRect clips it.
void CpuCompositor::uploadRectPixels(const LayerTexture &handle,
                                     std::span<const std::uint8_t> pixels,
                                     int x, int y, int width, int height) {
  const auto it = textures_.find(handle.texture);
  if (it == textures_.end() || width <= 0 || height <= 0)
    return;
  if (pixels.size() < static_cast<std::size_t>(width) * height * 4)
    return;
  writeRect(it->second, pixels.data(), width, x, y, width, height);
}

// Here the source is a whole surface laid out like the texture, and only the rectangle is copied.
// At texture width 100, the position (10, 2) starts at pixel 210, byte 840.
void CpuCompositor::uploadSurfaceRect(const LayerTexture &handle,
                                      std::span<const std::uint8_t> surface,
                                      int x, int y, int width, int height) {
  const auto it = textures_.find(handle.texture);
  if (it == textures_.end() || width <= 0 || height <= 0)
    return;
  Texture &texture = it->second;
  // Negative positions are refused because the origin below is computed from them before writeRect
  // clips anything.
  if (surface.size() < texture.pixels.size() || x < 0 || y < 0)
    return;
  const std::uint8_t *origin =
      surface.data() + (static_cast<std::size_t>(y) * texture.width + x) * 4;
  writeRect(texture, origin, texture.width, x, y, width, height);
}

void CpuCompositor::render(std::span<const LayerDraw> layers,
                           const CompositeView &view, DocumentSize documentSize,
                           bool paper) {
  drawRegion(layers, view, documentSize, paper,
             {0, 0, displayWidth_, displayHeight_});
  displayWhole_ = true;
}

void CpuCompositor::renderRect(std::span<const LayerDraw> layers,
                               const CompositeView &view,
                               DocumentSize documentSize, bool paper,
                               DisplayRect rect) {
  // A partial draw is only correct over a complete picture, so the first one after a resize or
  // view change redraws everything.
  if (!displayWhole_) {
    render(layers, view, documentSize, paper);
    return;
  }
  // With a shown view the rectangle is in document coordinates and is mapped to the display;
  // without one it is already in display pixels.
  if (shownView_)
    rect = displayRectOfDocument(rect, *shownView_);
  const int x0 = std::max(0, rect.x);
  const int y0 = std::max(0, rect.y);
  const int x1 = std::min(displayWidth_, rect.x + rect.width);
  const int y1 = std::min(displayHeight_, rect.y + rect.height);
  if (x1 <= x0 || y1 <= y0)
    return;
  drawRegion(layers, view, documentSize, paper, {x0, y0, x1 - x0, y1 - y0});
}

// The clip must lie within the display, since rows are addressed from it unchecked; both callers
// ensure this.
void CpuCompositor::drawRegion(std::span<const LayerDraw> layers,
                               const CompositeView &passedView,
                               DocumentSize documentSize, bool paper,
                               DisplayRect clip) {
  const ElapsedTime timed(times_.compositeMs, times_.composites);
  const CompositeView view = shownView_.value_or(passedView);
  const auto rowBytes = static_cast<std::size_t>(clip.width) * 4;
  // Clearing first matters because the layers are blended over what is there, and old pixels would
  // show through.
  for (int y = clip.y; y < clip.y + clip.height; ++y) {
    std::memset(display_.data() + (std::size_t(y) * displayWidth_ + clip.x) * 4,
                0, rowBytes);
  }
  if (paper)
    fillPaper(view, documentSize, clip);
  for (const auto &layer : layers) {
    if (!layer.visible || !(layer.opacity > 0))
      continue;
    const auto it = textures_.find(layer.handle.texture);
    if (it == textures_.end())
      continue;
    drawScaled(it->second, layer.opacity, view, clip);
  }
}

namespace {

// The display pixels whose centres lie in [start, end) on one axis.
std::pair<int, int> coveredPixels(double start, double end, int clipStart,
                                  int clipEnd) {
  // A pixel's centre is at its index plus 0.5, so start 0.5 and end 3 give 0 to 3, that is pixels
  // 0, 1 and 2. Areas that share an edge neither overlap nor leave a gap.
  const int first =
      std::max(clipStart, static_cast<int>(std::ceil(start - 0.5)));
  const int last = std::min(clipEnd, static_cast<int>(std::ceil(end - 0.5)));
  return {first, last};
}

// A bilinear sample at texel coordinates (u, v) with clamped edges, as GL's
// linear filter.
std::array<double, 4> bilinear(const std::uint8_t *pixels, int width,
                               int height, double u, double v) {
  // Texel centres lie at half coordinates: u = 1.5 gives texel 1 alone, while u = 2 mixes texels 1
  // and 2 equally.
  const double tu = u - 0.5;
  const double tv = v - 0.5;
  const int x0 = static_cast<int>(std::floor(tu));
  const int y0 = static_cast<int>(std::floor(tv));
  const double fx = tu - x0;
  const double fy = tv - y0;
  std::array<double, 4> sum{};
  for (int j = 0; j < 2; ++j) {
    for (int i = 0; i < 2; ++i) {
      // At the border both neighbours clamp to the same texel: u = 0.25 gives x0 = -1, and columns
      // -1 and 0 both read column 0.
      const int x = std::clamp(x0 + i, 0, width - 1);
      const int y = std::clamp(y0 + j, 0, height - 1);
      const double weight = (i == 0 ? 1 - fx : fx) * (j == 0 ? 1 - fy : fy);
      const std::uint8_t *texel = pixels + (std::size_t(y) * width + x) * 4;
      for (int c = 0; c < 4; ++c)
        sum[c] += weight * texel[c];
    }
  }
  return sum;
}

} // namespace

// Fills the document's area with opaque white. The view's position and scale are multiplied by dpr
// to reach display pixels: a width of 100 at scale 2 and dpr 1.5 covers 300.
void CpuCompositor::fillPaper(const CompositeView &view,
                              DocumentSize documentSize, DisplayRect clip) {
  const double left = view.x * view.dpr;
  const double top = view.y * view.dpr;
  const auto [x0, x1] =
      coveredPixels(left, left + documentSize.width * view.scale * view.dpr,
                    clip.x, clip.x + clip.width);
  const auto [y0, y1] =
      coveredPixels(top, top + documentSize.height * view.scale * view.dpr,
                    clip.y, clip.y + clip.height);
  // The x test guards the memset length, which would wrap to a huge value if the range were
  // reversed.
  for (int y = y0; y < y1 && x1 > x0; ++y) {
    std::memset(display_.data() + (std::size_t(y) * displayWidth_ + x0) * 4,
                255, static_cast<std::size_t>(x1 - x0) * 4);
  }
}

// Works backwards from each display pixel to the texels under it, so no covered pixel is missed or
// blended twice.
void CpuCompositor::drawScaled(const Texture &texture, double opacity,
                               const CompositeView &view, DisplayRect clip) {
  const double left = view.x * view.dpr;
  const double top = view.y * view.dpr;
  const double right = left + texture.width * view.scale * view.dpr;
  const double bottom = top + texture.height * view.scale * view.dpr;
  // The fast path uses one byte offset for both buffers, which is valid only when texture and
  // display have the same size and origin.
  const bool oneToOne = left == 0 && top == 0 && right == texture.width &&
                        bottom == texture.height &&
                        texture.width == displayWidth_ &&
                        texture.height == displayHeight_;
  if (oneToOne) {
    for (int y = clip.y; y < clip.y + clip.height; ++y) {
      const std::size_t offset = (std::size_t(y) * displayWidth_ + clip.x) * 4;
      blendPremultipliedOver(display_.data() + offset,
                             texture.pixels.data() + offset,
                             static_cast<std::size_t>(clip.width), opacity);
    }
    return;
  }
  // The sampling below clamps to width - 1 and height - 1, so an empty texture must not reach it.
  // The negated tests also reject NaN edges.
  if (texture.width <= 0 || texture.height <= 0 || !(right > left) ||
      !(bottom > top))
    return;
  const double footprint = viewFootprint(view);
  const int taps = viewSampleTaps(view);
  const double tapStep = taps > 0 ? footprint / taps : 0;
  const auto [x0, x1] = coveredPixels(left, right, clip.x, clip.x + clip.width);
  const auto [y0, y1] =
      coveredPixels(top, bottom, clip.y, clip.y + clip.height);
  for (int y = y0; y < y1; ++y) {
    // The footprint serves as texels per display pixel, measured from the pixel's centre.
    const double v = (y + 0.5 - top) * footprint;
    for (int x = x0; x < x1; ++x) {
      const double u = (x + 0.5 - left) * footprint;
      std::uint8_t *target =
          display_.data() + (std::size_t(y) * displayWidth_ + x) * 4;
      // Zero taps means nearest texel: at footprint 0.5, the pixel 3 to the right of the edge
      // gives u = 1.75 and reads texel 1.
      if (taps == 0) {
        const int tx = std::clamp(static_cast<int>(u), 0, texture.width - 1);
        const int ty = std::clamp(static_cast<int>(v), 0, texture.height - 1);
        blendPremultipliedOver(target,
                               texture.pixels.data() +
                                   (std::size_t(ty) * texture.width + tx) * 4,
                               1, opacity);
        continue;
      }
      std::array<double, 4> sum{};
      // The taps sit evenly inside the pixel's footprint: with footprint 4 and 2 taps they fall at
      // u - 1 and u + 1, and likewise for v.
      for (int j = 0; j < taps; ++j) {
        for (int i = 0; i < taps; ++i) {
          const auto sample =
              bilinear(texture.pixels.data(), texture.width, texture.height,
                       u - footprint / 2 + tapStep * (i + 0.5),
                       v - footprint / 2 + tapStep * (j + 0.5));
          for (int c = 0; c < 4; ++c)
            sum[c] += sample[c];
        }
      }
      std::array<std::uint8_t, 4> mean{};
      for (int c = 0; c < 4; ++c) {
        // Divides by the number of samples, taps squared, then rounds and clamps to the byte
        // range.
        mean[c] = static_cast<std::uint8_t>(
            std::clamp(std::lround(sum[c] / (taps * taps)), 0L, 255L));
      }
      blendPremultipliedOver(target, mean.data(), 1, opacity);
    }
  }
}

void CpuCompositor::resizeDisplay(int width, int height, double dpr) {
  // Rounds to whole device pixels with a minimum of 1: width 333 at dpr 1.5 is 499.5 and becomes
  // 500.
  const int w = std::max(1, static_cast<int>(std::lround(width * dpr)));
  const int h = std::max(1, static_cast<int>(std::lround(height * dpr)));
  // An unchanged size keeps both the picture and displayWhole_.
  if (w == displayWidth_ && h == displayHeight_)
    return;
  displayWidth_ = w;
  displayHeight_ = h;
  display_.assign(std::size_t(w) * h * 4, 0);
  displayWhole_ = false;
}

// The flag is cleared here even if the size is unchanged, because the existing pixels were drawn
// for another view.
void CpuCompositor::showView(const CompositeView &view, int width, int height) {
  resizeDisplay(width, height, view.dpr);
  shownView_ = view;
  displayWhole_ = false;
}

// Frees the spare buffers and resets their byte count with them, since deleteLayer checks that
// count; layers and display are left alone.
void CpuCompositor::destroy() {
  spare_.clear();
  spareBytes_ = 0;
}

} // namespace quillmoth::brush
