#include "quillmoth/brush/cpu_compositor.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "quillmoth/brush/elapsed_time.hpp"
#include "quillmoth/brush/layer_blend.hpp"

namespace quillmoth::brush {

CpuCompositor::Pixels CpuCompositor::takePixels(std::size_t size) {
    const auto same = std::find_if(spare_.begin(), spare_.end(),
                                   [size](const Pixels& pixels) { return pixels.size() == size; });
    if (same == spare_.end()) return Pixels(size);
    Pixels pixels = std::move(*same);
    spare_.erase(same);
    spareBytes_ -= size;
    return pixels;
}

LayerTexture CpuCompositor::createLayer(int width, int height) {
    const int w = std::max(0, width);
    const int h = std::max(0, height);
    const std::uint32_t id = nextTexture_++;
    textures_.emplace(id, Texture{w, h, takePixels(std::size_t(w) * h * 4)});
    return {id, w, h};
}

void CpuCompositor::deleteLayer(const LayerTexture& handle) {
    const auto it = textures_.find(handle.texture);
    if (it == textures_.end()) return;
    Pixels pixels = std::move(it->second.pixels);
    textures_.erase(it);
    if (!pixels.empty() && spareBytes_ + pixels.size() <= kSpareBytes) {
        spareBytes_ += pixels.size();
        spare_.push_back(std::move(pixels));
    }
}

std::span<const std::uint8_t> CpuCompositor::texturePixels(const LayerTexture& handle) const {
    const auto it = textures_.find(handle.texture);
    if (it == textures_.end()) return {};
    return it->second.pixels;
}

void CpuCompositor::writeRect(Texture& texture, const std::uint8_t* pixels, int rowLength, int x,
                              int y, int width, int height) {
    const ElapsedTime timed(times_.uploadMs, times_.uploads);
    const int x0 = std::max(0, x);
    const int y0 = std::max(0, y);
    const int x1 = std::min(texture.width, x + width);
    const int y1 = std::min(texture.height, y + height);
    if (x1 <= x0 || y1 <= y0) return;
    const auto bytes = static_cast<std::size_t>(x1 - x0) * 4;
    for (int row = y0; row < y1; ++row) {
        const std::uint8_t* from =
            pixels + (static_cast<std::ptrdiff_t>(row - y) * rowLength + (x0 - x)) * 4;
        std::memcpy(
            texture.pixels.data() + (static_cast<std::size_t>(row) * texture.width + x0) * 4, from,
            bytes);
    }
}

void CpuCompositor::uploadFull(const LayerTexture& handle, std::span<const std::uint8_t> surface) {
    const auto it = textures_.find(handle.texture);
    if (it == textures_.end() || surface.size() < it->second.pixels.size()) return;
    std::memcpy(it->second.pixels.data(), surface.data(), it->second.pixels.size());
}

void CpuCompositor::uploadRectPixels(const LayerTexture& handle,
                                     std::span<const std::uint8_t> pixels, int x, int y, int width,
                                     int height) {
    const auto it = textures_.find(handle.texture);
    if (it == textures_.end() || width <= 0 || height <= 0) return;
    if (pixels.size() < static_cast<std::size_t>(width) * height * 4) return;
    writeRect(it->second, pixels.data(), width, x, y, width, height);
}

void CpuCompositor::uploadSurfaceRect(const LayerTexture& handle,
                                      std::span<const std::uint8_t> surface, int x, int y,
                                      int width, int height) {
    const auto it = textures_.find(handle.texture);
    if (it == textures_.end() || width <= 0 || height <= 0) return;
    Texture& texture = it->second;
    if (surface.size() < texture.pixels.size() || x < 0 || y < 0) return;
    const std::uint8_t* origin =
        surface.data() + (static_cast<std::size_t>(y) * texture.width + x) * 4;
    writeRect(texture, origin, texture.width, x, y, width, height);
}

void CpuCompositor::render(std::span<const LayerDraw> layers, const CompositeView& view,
                           DocumentSize documentSize, bool paper) {
    drawRegion(layers, view, documentSize, paper, {0, 0, displayWidth_, displayHeight_});
    displayWhole_ = true;
}

void CpuCompositor::renderRect(std::span<const LayerDraw> layers, const CompositeView& view,
                               DocumentSize documentSize, bool paper, DisplayRect rect) {
    if (!displayWhole_) {
        render(layers, view, documentSize, paper);
        return;
    }
    const int x0 = std::max(0, rect.x);
    const int y0 = std::max(0, rect.y);
    const int x1 = std::min(displayWidth_, rect.x + rect.width);
    const int y1 = std::min(displayHeight_, rect.y + rect.height);
    if (x1 <= x0 || y1 <= y0) return;
    drawRegion(layers, view, documentSize, paper, {x0, y0, x1 - x0, y1 - y0});
}

void CpuCompositor::drawRegion(std::span<const LayerDraw> layers, const CompositeView& view,
                               DocumentSize documentSize, bool paper, DisplayRect clip) {
    const ElapsedTime timed(times_.compositeMs, times_.composites);
    const std::uint8_t clear = paper ? std::uint8_t{255} : std::uint8_t{0};
    const auto rowBytes = static_cast<std::size_t>(clip.width) * 4;
    for (int y = clip.y; y < clip.y + clip.height; ++y) {
        std::memset(display_.data() + (std::size_t(y) * displayWidth_ + clip.x) * 4, clear,
                    rowBytes);
    }
    const double left = view.x * view.dpr;
    const double top = view.y * view.dpr;
    const double right = left + documentSize.width * view.scale * view.dpr;
    const double bottom = top + documentSize.height * view.scale * view.dpr;
    for (const auto& layer : layers) {
        if (!layer.visible || !(layer.opacity > 0)) continue;
        const auto it = textures_.find(layer.handle.texture);
        if (it == textures_.end()) continue;
        drawScaled(it->second, layer.opacity, left, top, right, bottom, clip);
    }
}

void CpuCompositor::drawScaled(const Texture& texture, double opacity, double left, double top,
                               double right, double bottom, DisplayRect clip) {
    const bool oneToOne = left == 0 && top == 0 && right == texture.width &&
                          bottom == texture.height && texture.width == displayWidth_ &&
                          texture.height == displayHeight_;
    if (oneToOne) {
        for (int y = clip.y; y < clip.y + clip.height; ++y) {
            const std::size_t offset = (std::size_t(y) * displayWidth_ + clip.x) * 4;
            blendPremultipliedOver(display_.data() + offset, texture.pixels.data() + offset,
                                   static_cast<std::size_t>(clip.width), opacity);
        }
        return;
    }
    // Other views (never used by the engine) sample the texel under each pixel centre.
    if (texture.width <= 0 || texture.height <= 0 || !(right > left) || !(bottom > top)) return;
    const double sx = texture.width / (right - left);
    const double sy = texture.height / (bottom - top);
    for (int y = clip.y; y < clip.y + clip.height; ++y) {
        const double v = (y + 0.5 - top) * sy;
        if (v < 0 || v >= texture.height) continue;
        const auto ty = static_cast<std::size_t>(v);
        for (int x = clip.x; x < clip.x + clip.width; ++x) {
            const double u = (x + 0.5 - left) * sx;
            if (u < 0 || u >= texture.width) continue;
            const auto tx = static_cast<std::size_t>(u);
            blendPremultipliedOver(display_.data() + (std::size_t(y) * displayWidth_ + x) * 4,
                                   texture.pixels.data() + (ty * texture.width + tx) * 4, 1,
                                   opacity);
        }
    }
}

void CpuCompositor::resizeDisplay(int width, int height, double dpr) {
    const int w = std::max(1, static_cast<int>(std::lround(width * dpr)));
    const int h = std::max(1, static_cast<int>(std::lround(height * dpr)));
    if (w == displayWidth_ && h == displayHeight_) return;
    displayWidth_ = w;
    displayHeight_ = h;
    display_.assign(std::size_t(w) * h * 4, 0);
    displayWhole_ = false;
}

void CpuCompositor::destroy() {
    spare_.clear();
    spareBytes_ = 0;
}

}  // namespace quillmoth::brush
