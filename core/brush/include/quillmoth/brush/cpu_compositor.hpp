#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "quillmoth/brush/layer_compositor.hpp"
#include "quillmoth/brush/viewed_display.hpp"

namespace quillmoth::brush {

// Leaves new elements uninitialised: texture memory is written by an upload
// before it is shown.
template <typename T> struct UninitializedAllocator : std::allocator<T> {
  using value_type = T;
  template <typename U> struct rebind {
    using other = UninitializedAllocator<U>;
  };
  UninitializedAllocator() = default;
  template <typename U>
  UninitializedAllocator(const UninitializedAllocator<U> &) noexcept {
  } // NOLINT
  template <typename U> void construct(U *place) noexcept {
    ::new (static_cast<void *>(place)) U;
  }
  template <typename U, typename... Args>
  void construct(U *place, Args &&...args) {
    ::new (static_cast<void *>(place)) U(std::forward<Args>(args)...);
  }
};

// The compositor without a GPU: textures and the display are buffers in memory,
// and a frame is the same premultiplied source-over the GPU draws. Textures
// change only through uploads, as on the GPU, so a missed upload shows here
// too. As on the GPU, a new texture's contents are undefined: the memory of
// deleted textures is reused for new ones of the same size.
class CpuCompositor final : public LayerCompositor, public ViewedDisplay {
public:
  // Memory of deleted textures kept for new ones, at most.
  static constexpr std::size_t kSpareBytes = 268'435'456;

  LayerTexture createLayer(int width, int height) override;
  void deleteLayer(const LayerTexture &handle) override;
  void uploadFull(const LayerTexture &handle,
                  std::span<const std::uint8_t> surface) override;
  void uploadRectPixels(const LayerTexture &handle,
                        std::span<const std::uint8_t> pixels, int x, int y,
                        int width, int height) override;
  void uploadSurfaceRect(const LayerTexture &handle,
                         std::span<const std::uint8_t> surface, int x, int y,
                         int width, int height) override;
  void render(std::span<const LayerDraw> layers, const CompositeView &view,
              DocumentSize documentSize, bool paper) override;
  void renderRect(std::span<const LayerDraw> layers, const CompositeView &view,
                  DocumentSize documentSize, bool paper,
                  DisplayRect rect) override;
  void resizeDisplay(int width, int height, double dpr) override;
  void showView(const CompositeView &view, int width, int height) override;
  void destroy() override;
  std::vector<std::uint8_t> readDisplayPixels() override { return display_; }
  int displayWidth() const override { return displayWidth_; }
  int displayHeight() const override { return displayHeight_; }

  std::size_t textureCount() const { return textures_.size(); }
  // A texture's bytes (empty for an unknown handle).
  std::span<const std::uint8_t> texturePixels(const LayerTexture &handle) const;

private:
  using Pixels =
      std::vector<std::uint8_t, UninitializedAllocator<std::uint8_t>>;
  struct Texture {
    int width = 0;
    int height = 0;
    Pixels pixels;
  };
  Pixels takePixels(std::size_t size);
  void writeRect(Texture &texture, const std::uint8_t *pixels, int rowLength,
                 int x, int y, int width, int height);
  void drawRegion(std::span<const LayerDraw> layers, const CompositeView &view,
                  DocumentSize documentSize, bool paper, DisplayRect clip);
  void drawScaled(const Texture &texture, double opacity,
                  const CompositeView &view, DisplayRect clip);
  void fillPaper(const CompositeView &view, DocumentSize documentSize,
                 DisplayRect clip);

  std::map<std::uint32_t, Texture> textures_;
  std::vector<Pixels> spare_;
  std::size_t spareBytes_ = 0;
  std::uint32_t nextTexture_ = 1;
  int displayWidth_ = 1;
  int displayHeight_ = 1;
  // The display holds a whole frame, so a rectangle can be redrawn alone.
  bool displayWhole_ = false;
  // The view the editor shows, in place of the one each frame passes.
  std::optional<CompositeView> shownView_;
  std::vector<std::uint8_t> display_ = std::vector<std::uint8_t>(4, 0);
};

} // namespace quillmoth::brush
