#pragma once

namespace quillmoth::brush {

// The OpenGL ES 3.0 context the GPU compositor draws with. In the page it is a WebGL2 context on
// the display canvas (alpha on, antialiasing off, premultiplied alpha on, drawing buffer
// preserved), reached through Emscripten's GLES3 functions; natively an EGL context. The
// compositor issues plain GLES3 calls after `makeCurrent`.
class GpuContext {
  public:
    virtual ~GpuContext() = default;

    // Makes this context the target of the GL calls that follow.
    virtual void makeCurrent() = 0;
    // Size of the drawing buffer in pixels.
    virtual int drawingBufferWidth() const = 0;
    virtual int drawingBufferHeight() const = 0;
    // Resizes the drawing buffer (the canvas's width and height attributes in the page).
    virtual void setDrawingBufferSize(int width, int height) = 0;
};

}  // namespace quillmoth::brush
