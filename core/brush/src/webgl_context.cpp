/*
 * Owns one WebGL2 context on the canvas that a selector names: the constructor either stores a
 * live handle or throws, and the destructor releases it.
 */
#include "quillmoth/brush/webgl_context.hpp"

#include <emscripten/html5.h>

#include <stdexcept>

namespace quillmoth::brush {

namespace {

constexpr const char* kUnavailable = "WebGL2 is not available — GPU canvas cannot start.";

}  // namespace

WebGlContext::WebGlContext(std::string canvasSelector) : selector_(std::move(canvasSelector)) {
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.alpha = EM_TRUE;
    attributes.depth = EM_FALSE;
    attributes.stencil = EM_FALSE;
    attributes.antialias = EM_FALSE;
    attributes.premultipliedAlpha = EM_TRUE;
    // Keeps the drawn pixels after the browser presents them, so a later frame need not redraw the
    // whole canvas.
    attributes.preserveDrawingBuffer = EM_TRUE;
    attributes.majorVersion = 2;
    attributes.minorVersion = 0;
    const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context =
        emscripten_webgl_create_context(selector_.c_str(), &attributes);
    // Emscripten reports failure as zero or a negative code.
    if (context <= 0) throw std::runtime_error(kUnavailable);
    // A canvas whose context was lost hands back that lost context, on which nothing compiles.
    if (emscripten_is_webgl_context_lost(context)) {
        // The destructor does not run when the constructor throws, so the context is released
        // here.
        emscripten_webgl_destroy_context(context);
        throw std::runtime_error(kUnavailable);
    }
    handle_ = static_cast<int>(context);
}

WebGlContext::~WebGlContext() {
    if (handle_ > 0) emscripten_webgl_destroy_context(handle_);
}

void WebGlContext::makeCurrent() {
    // Skips the switch when this context is already current.
    if (emscripten_webgl_get_current_context() != handle_) {
        emscripten_webgl_make_context_current(handle_);
    }
}

int WebGlContext::drawingBufferWidth() const {
    int width = 0;
    int height = 0;
    emscripten_webgl_get_drawing_buffer_size(handle_, &width, &height);
    return width;
}

int WebGlContext::drawingBufferHeight() const {
    int width = 0;
    int height = 0;
    emscripten_webgl_get_drawing_buffer_size(handle_, &width, &height);
    return height;
}

void WebGlContext::setDrawingBufferSize(int width, int height) {
    // Sizes the canvas element through its selector, not the handle; in WebGL, resizing also
    // clears the drawing buffer.
    emscripten_set_canvas_element_size(selector_.c_str(), width, height);
}

}  // namespace quillmoth::brush
