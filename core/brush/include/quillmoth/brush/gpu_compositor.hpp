#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "quillmoth/brush/gpu_context.hpp"
#include "quillmoth/brush/layer_compositor.hpp"
#include "quillmoth/brush/viewed_display.hpp"

namespace quillmoth::brush {

// The document display on an OpenGL ES 3.0 context: one texture per layer, one
// shader program, one unit-square strip; each visible layer is one draw with
// premultiplied source-over blending. Construction throws std::runtime_error
// "Shader compile failed: <log>" or "Program link failed: <log>".
class GpuCompositor final : public LayerCompositor, public ViewedDisplay {
public:
  explicit GpuCompositor(std::unique_ptr<GpuContext> context);
  ~GpuCompositor() override;
  GpuCompositor(const GpuCompositor &) = delete;
  GpuCompositor &operator=(const GpuCompositor &) = delete;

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
  std::vector<std::uint8_t> readDisplayPixels() override;
  int displayWidth() const override;
  int displayHeight() const override;

private:
  void upload(const LayerTexture &handle, const std::uint8_t *pixels,
              int rowLength, int x, int y, int width, int height);
  void draw(std::span<const LayerDraw> layers, const CompositeView &view,
            DocumentSize documentSize, bool paper);

  void drawQuad(std::uint32_t texture, double opacity);

  std::unique_ptr<GpuContext> context_;
  std::uint32_t program_ = 0;
  // One opaque white texel: the paper under the document.
  std::uint32_t paperTexture_ = 0;
  std::uint32_t vertexArray_ = 0;
  std::uint32_t buffer_ = 0;
  int transformLocation_ = -1;
  int opacityLocation_ = -1;
  int tapsLocation_ = -1;
  int footprintLocation_ = -1;
  // The view the editor shows, in place of the one each frame passes.
  std::optional<CompositeView> shownView_;
  bool destroyed_ = false;
  // The drawing buffer holds a whole frame, so a rectangle can be redrawn
  // alone.
  bool displayWhole_ = false;
};

} // namespace quillmoth::brush
