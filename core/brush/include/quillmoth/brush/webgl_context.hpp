#pragma once

#include <string>

#include "quillmoth/brush/gpu_context.hpp"

namespace quillmoth::brush {

// The page's GPU context: WebGL2 on the canvas a CSS selector names, through Emscripten.
// Throws std::runtime_error "WebGL2 is not available — GPU canvas cannot start." when the
// browser gives no WebGL2 context or only a lost one.
class WebGlContext final : public GpuContext {
  public:
    explicit WebGlContext(std::string canvasSelector);
    ~WebGlContext() override;
    WebGlContext(const WebGlContext&) = delete;
    WebGlContext& operator=(const WebGlContext&) = delete;

    void makeCurrent() override;
    int drawingBufferWidth() const override;
    int drawingBufferHeight() const override;
    void setDrawingBufferSize(int width, int height) override;

  private:
    std::string selector_;
    int handle_ = 0;
};

}  // namespace quillmoth::brush
