#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "quillmoth/brush/layer_compositor.hpp"

namespace quillmoth::brush {

// The compositor without a GPU: textures and the display are buffers in memory, and a frame is
// the same premultiplied source-over the GPU draws. Textures change only through uploads, as on
// the GPU, so a missed upload shows here too.
class CpuCompositor final : public LayerCompositor {
  public:
    LayerTexture createLayer(int width, int height) override;
    void deleteLayer(const LayerTexture& handle) override;
    void uploadFull(const LayerTexture& handle, std::span<const std::uint8_t> surface) override;
    void uploadRectPixels(const LayerTexture& handle, std::span<const std::uint8_t> pixels, int x,
                          int y, int width, int height) override;
    void uploadSurfaceRect(const LayerTexture& handle, std::span<const std::uint8_t> surface, int x,
                           int y, int width, int height) override;
    void render(std::span<const LayerDraw> layers, const CompositeView& view,
                DocumentSize documentSize, bool paper) override;
    void resizeDisplay(int width, int height, double dpr) override;
    void destroy() override;
    std::vector<std::uint8_t> readDisplayPixels() override { return display_; }
    int displayWidth() const override { return displayWidth_; }
    int displayHeight() const override { return displayHeight_; }

    std::size_t textureCount() const { return textures_.size(); }
    // A texture's bytes (empty for an unknown handle).
    std::span<const std::uint8_t> texturePixels(const LayerTexture& handle) const;

  private:
    struct Texture {
        int width = 0;
        int height = 0;
        std::vector<std::uint8_t> pixels;
    };
    void writeRect(Texture& texture, const std::uint8_t* pixels, int rowLength, int x, int y,
                   int width, int height);
    void drawScaled(const Texture& texture, double opacity, double left, double top, double right,
                    double bottom);

    std::map<std::uint32_t, Texture> textures_;
    std::uint32_t nextTexture_ = 1;
    int displayWidth_ = 1;
    int displayHeight_ = 1;
    std::vector<std::uint8_t> display_ = std::vector<std::uint8_t>(4, 0);
};

}  // namespace quillmoth::brush
