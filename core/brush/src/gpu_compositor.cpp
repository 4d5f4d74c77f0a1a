/*
 * Composites layer textures, over optional white paper, into the drawing buffer of an OpenGL ES 3
 * context. Pixels enter through the upload methods, which all end in one clipped texture update;
 * render and renderRect then share draw, which paints the visible layers in span order with one
 * program and one unit square. displayWhole_ records whether the buffer holds a complete picture
 * that a partial redraw may build on. Once showView has stored a view, it replaces the one passed
 * to the render calls. Blending is set up once in the constructor and relied on by later draws.
 */
#include "quillmoth/brush/gpu_compositor.hpp"

#include <GLES3/gl3.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>

#include "quillmoth/brush/elapsed_time.hpp"
#include "quillmoth/brush/view_sampling.hpp"

namespace quillmoth::brush {

namespace {

// The unit square's corners serve both as positions and as texture coordinates, so one attribute
// is enough.
constexpr const char *kVertexShader = R"(#version 300 es
layout(location = 0) in vec2 aPos;
uniform mat3 uTransform;
out vec2 vUv;
void main() {
  vUv = aPos;
  gl_Position = vec4((uTransform * vec3(aPos, 1.0)).xy, 0.0, 1.0);
}
)";

// uTaps 0 takes the texel under the pixel (crisp at 100 % and above); n
// averages n × n bilinear samples over the pixel's footprint uFootprint
// (texture coordinates), smooth below 100 %.
constexpr const char *kFragmentShader = R"(#version 300 es
precision highp float;
precision highp int;
uniform sampler2D uTexture;
uniform float uOpacity;
uniform int uTaps;
uniform vec2 uFootprint;
in vec2 vUv;
out vec4 outColor;
void main() {
  if (uTaps == 0) {
    ivec2 size = textureSize(uTexture, 0);
    ivec2 texel = clamp(ivec2(floor(vUv * vec2(size))), ivec2(0), size - 1);
    outColor = texelFetch(uTexture, texel, 0) * uOpacity;
    return;
  }
  vec2 tapStep = uFootprint / float(uTaps);
  vec2 first = vUv - 0.5 * uFootprint + 0.5 * tapStep;
  vec4 sum = vec4(0.0);
  for (int j = 0; j < uTaps; ++j) {
    for (int i = 0; i < uTaps; ++i) {
      sum += texture(uTexture, first + tapStep * vec2(float(i), float(j)));
    }
  }
  outColor = sum / float(uTaps * uTaps) * uOpacity;
}
)";

// The reported length counts the terminating zero. At least one byte is allocated so that a shader
// without a log still gives a valid empty string, and the tail from the zero on is cut off.
std::string shaderLog(GLuint shader) {
  GLint length = 0;
  glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
  std::string log(static_cast<std::size_t>(std::max(length, 1)), '\0');
  glGetShaderInfoLog(shader, length, nullptr, log.data());
  log.resize(std::strlen(log.c_str()));
  return log;
}

std::string programLog(GLuint program) {
  GLint length = 0;
  glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
  std::string log(static_cast<std::size_t>(std::max(length, 1)), '\0');
  glGetProgramInfoLog(program, length, nullptr, log.data());
  log.resize(std::strlen(log.c_str()));
  return log;
}

// Returns a shader the caller owns, or throws with the driver's log. The log is read before the
// shader is deleted, since it goes with it.
GLuint compile(GLenum kind, const char *source) {
  const GLuint shader = glCreateShader(kind);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok != GL_TRUE) {
    const std::string log = shaderLog(shader);
    glDeleteShader(shader);
    throw std::runtime_error("Shader compile failed: " + log);
  }
  return shader;
}

// Takes over both shaders. Deleting them here only marks them while they are attached, so GL frees
// them together with the program, on success and on failure alike.
GLuint link(GLuint vertex, GLuint fragment) {
  const GLuint program = glCreateProgram();
  glAttachShader(program, vertex);
  glAttachShader(program, fragment);
  glLinkProgram(program);
  glDeleteShader(vertex);
  glDeleteShader(fragment);
  GLint ok = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (ok != GL_TRUE) {
    const std::string log = programLog(program);
    glDeleteProgram(program);
    throw std::runtime_error("Program link failed: " + log);
  }
  return program;
}

} // namespace

GpuCompositor::GpuCompositor(std::unique_ptr<GpuContext> context)
    : context_(std::move(context)) {
  // GL calls act on the current context, so this must come before the first of them.
  context_->makeCurrent();
  program_ = link(compile(GL_VERTEX_SHADER, kVertexShader),
                  compile(GL_FRAGMENT_SHADER, kFragmentShader));
  // uTexture is not looked up: a sampler uniform starts at 0, which matches the GL_TEXTURE0 unit
  // that draw activates.
  transformLocation_ = glGetUniformLocation(program_, "uTransform");
  opacityLocation_ = glGetUniformLocation(program_, "uOpacity");
  tapsLocation_ = glGetUniformLocation(program_, "uTaps");
  footprintLocation_ = glGetUniformLocation(program_, "uFootprint");

  // In this order the four corners form a triangle strip whose two triangles cover the square.
  constexpr std::array<float, 8> kUnitSquare{0, 0, 1, 0, 0, 1, 1, 1};
  glGenVertexArrays(1, &vertexArray_);
  glBindVertexArray(vertexArray_);
  glGenBuffers(1, &buffer_);
  glBindBuffer(GL_ARRAY_BUFFER, buffer_);
  glBufferData(GL_ARRAY_BUFFER, sizeof kUnitSquare, kUnitSquare.data(),
               GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  // The vertex array remembers the buffer bound at this moment, so the buffer has to be bound
  // before this call and need not be bound again for drawing.
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
  glBindVertexArray(0);

  // Premultiplied source-over. Surfaces already hold premultiplied bytes, so
  // uploads take them as they are (no premultiplication, no flip) and rows are
  // byte-packed.
  glEnable(GL_BLEND);
  // The source is added unscaled because its alpha is already multiplied in. Half-opaque red (0.5,
  // 0, 0, 0.5) over white gives (1, 0.5, 0.5, 1).
  glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);

  constexpr std::array<std::uint8_t, 4> kWhite{255, 255, 255, 255};
  // createLayer leaves the new texture bound, which is why the white pixel can be written without
  // another bind.
  paperTexture_ = createLayer(1, 1).texture;
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE,
                  kWhite.data());
}

GpuCompositor::~GpuCompositor() { destroy(); }

// The new texture's contents are undefined until pixels are uploaded. Storage is at least 1 × 1,
// but the handle keeps the requested size, so uploads to a layer of zero width or height are
// clipped away. There are no mipmaps, so the minifying filter must be one that needs none.
LayerTexture GpuCompositor::createLayer(int width, int height) {
  context_->makeCurrent();
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, std::max(1, width),
               std::max(1, height), 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  return {texture, width, height};
}

void GpuCompositor::deleteLayer(const LayerTexture &handle) {
  if (destroyed_ && handle.texture == 0)
    return;
  context_->makeCurrent();
  const GLuint texture = handle.texture;
  glDeleteTextures(1, &texture);
}

// Expects pixels to point at the pixel for (x, y) and rowLength to count pixels, not bytes. The
// rectangle is clipped to the layer and the source pointer moves with it: x -3 and width 10 on a
// layer 100 wide writes columns 0 to 6 and skips 3 pixels, or 12 bytes, per row.
void GpuCompositor::upload(const LayerTexture &handle,
                           const std::uint8_t *pixels, int rowLength, int x,
                           int y, int width, int height) {
  const int x0 = std::max(0, x);
  const int y0 = std::max(0, y);
  const int x1 = std::min(handle.width, x + width);
  const int y1 = std::min(handle.height, y + height);
  if (x1 <= x0 || y1 <= y0)
    return;
  const std::uint8_t *origin =
      pixels + (static_cast<std::ptrdiff_t>(y0 - y) * rowLength + (x0 - x)) * 4;
  // Starts after the clip, so an upload with nothing to write is left out of the timing.
  const ElapsedTime timed(times_.uploadMs, times_.uploads);
  context_->makeCurrent();
  glBindTexture(GL_TEXTURE_2D, handle.texture);
  // Lets GL step through rows longer than the rectangle, so part of a larger surface uploads
  // without a copy.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, rowLength);
  glTexSubImage2D(GL_TEXTURE_2D, 0, x0, y0, x1 - x0, y1 - y0, GL_RGBA,
                  GL_UNSIGNED_BYTE, origin);
  // This setting belongs to the context and would skew later uploads; 0 means rows as long as the
  // uploaded width.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

void GpuCompositor::uploadFull(const LayerTexture &handle,
                               std::span<const std::uint8_t> surface) {
  // A buffer too short for the layer is ignored, since GL would read past its end. The cast comes
  // first so that the product is not computed in int.
  if (surface.size() <
      static_cast<std::size_t>(handle.width) * handle.height * 4)
    return;
  upload(handle, surface.data(), handle.width, 0, 0, handle.width,
         handle.height);
}

void GpuCompositor::uploadRectPixels(const LayerTexture &handle,
                                     std::span<const std::uint8_t> pixels,
                                     int x, int y, int width, int height) {
  // Must come before the size check, where a negative side would turn into a huge unsigned number.
  if (width <= 0 || height <= 0)
    return;
  if (pixels.size() < static_cast<std::size_t>(width) * height * 4)
    return;
  upload(handle, pixels.data(), width, x, y, width, height);
}

void GpuCompositor::uploadSurfaceRect(const LayerTexture &handle,
                                      std::span<const std::uint8_t> surface,
                                      int x, int y, int width, int height) {
  if (surface.size() <
      static_cast<std::size_t>(handle.width) * handle.height * 4)
    return;
  // A negative corner would put the origin before the surface. Overhang on the right or bottom is
  // left for upload to clip.
  if (x < 0 || y < 0 || width <= 0 || height <= 0)
    return;
  // For a layer 100 wide, (10, 2) starts at pixel 210, byte 840.
  const std::uint8_t *origin =
      surface.data() + (static_cast<std::size_t>(y) * handle.width + x) * 4;
  upload(handle, origin, handle.width, x, y, width, height);
}

void GpuCompositor::render(std::span<const LayerDraw> layers,
                           const CompositeView &view, DocumentSize documentSize,
                           bool paper) {
  if (destroyed_)
    return;
  context_->makeCurrent();
  // A leftover scissor box would confine the clear, and the buffer could not be marked whole
  // below.
  glDisable(GL_SCISSOR_TEST);
  draw(layers, view, documentSize, paper);
  displayWhole_ = true;
}

void GpuCompositor::renderRect(std::span<const LayerDraw> layers,
                               const CompositeView &view,
                               DocumentSize documentSize, bool paper,
                               DisplayRect rect) {
  if (destroyed_)
    return;
  // After a resize or a change of view there is no valid picture around the rectangle, so
  // everything is drawn.
  if (!displayWhole_) {
    render(layers, view, documentSize, paper);
    return;
  }
  // With a stored view the rectangle is in document coordinates and is converted; otherwise it is
  // taken as display pixels.
  if (shownView_)
    rect = displayRectOfDocument(rect, *shownView_);
  const int bufferWidth = context_->drawingBufferWidth();
  const int bufferHeight = context_->drawingBufferHeight();
  const int x0 = std::max(0, rect.x);
  const int y0 = std::max(0, rect.y);
  const int x1 = std::min(bufferWidth, rect.x + rect.width);
  const int y1 = std::min(bufferHeight, rect.y + rect.height);
  if (x1 <= x0 || y1 <= y0)
    return;
  context_->makeCurrent();
  // The clear and every layer draw touch only the scissor box; GL counts rows
  // from the bottom.
  glEnable(GL_SCISSOR_TEST);
  // In a buffer 600 high, display rows 100 to 150 become a box starting at 450 with height 50.
  glScissor(x0, bufferHeight - y1, x1 - x0, y1 - y0);
  draw(layers, view, documentSize, paper);
  glDisable(GL_SCISSOR_TEST);
}

// Relies on the caller to make the context current and to choose the scissor state, which also
// limits the clear.
void GpuCompositor::draw(std::span<const LayerDraw> layers,
                         const CompositeView &passedView,
                         DocumentSize documentSize, bool paper) {
  const ElapsedTime timed(times_.compositeMs, times_.composites);
  const CompositeView view = shownView_.value_or(passedView);
  const auto bufferWidth = static_cast<float>(context_->drawingBufferWidth());
  const auto bufferHeight = static_cast<float>(context_->drawingBufferHeight());
  glViewport(0, 0, context_->drawingBufferWidth(),
             context_->drawingBufferHeight());
  // Paper is drawn as the document's own quad, so that beside the document the
  // page shows.
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  glUseProgram(program_);
  glBindVertexArray(vertexArray_);

  // The document's top-left corner and size in device pixels.
  const auto s = static_cast<float>(view.x * view.dpr);
  const auto c = static_cast<float>(view.y * view.dpr);
  const auto l = static_cast<float>(documentSize.width * view.scale * view.dpr);
  const auto u =
      static_cast<float>(documentSize.height * view.scale * view.dpr);
  // Listed column by column, as GL expects. It maps the unit square to clip space and flips y,
  // since the document's rows run downwards. A document 400 wide at 200 in a buffer 800 wide spans
  // -0.5 to 0.5.
  const std::array<float, 9> transform{2 * l / bufferWidth,
                                       0,
                                       0,
                                       0,
                                       -2 * u / bufferHeight,
                                       0,
                                       2 * s / bufferWidth - 1,
                                       1 - 2 * c / bufferHeight,
                                       1};
  glUniformMatrix3fv(transformLocation_, 1, GL_FALSE, transform.data());
  glActiveTexture(GL_TEXTURE0);
  if (paper) {
    glUniform1i(tapsLocation_, 0);
    drawQuad(paperTexture_, 1.0);
  }
  const double footprint = viewFootprint(view);
  // Set after the paper, which switched the taps to 0 for its single texel.
  glUniform1i(tapsLocation_, viewSampleTaps(view));
  // Converts document pixels to texture coordinates: a footprint of 2 on a width of 1000 is 0.002.
  glUniform2f(footprintLocation_,
              static_cast<float>(footprint / std::max(1, documentSize.width)),
              static_cast<float>(footprint / std::max(1, documentSize.height)));
  for (const auto &layer : layers) {
    if (!layer.visible || !(layer.opacity > 0))
      continue;
    drawQuad(layer.handle.texture, layer.opacity);
  }
  glBindVertexArray(0);
  glFlush();
}

// Depends on draw having bound the program, vertex array, transform and texture unit.
void GpuCompositor::drawQuad(std::uint32_t texture, double opacity) {
  glBindTexture(GL_TEXTURE_2D, texture);
  glUniform1f(opacityLocation_, static_cast<float>(opacity));
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

// Sizes are rounded to whole device pixels and kept at 1 or more: 333 at dpr 1.5 gives 500. An
// unchanged size leaves the buffer and its picture alone.
void GpuCompositor::resizeDisplay(int width, int height, double dpr) {
  const int w = std::max(1, static_cast<int>(std::lround(width * dpr)));
  const int h = std::max(1, static_cast<int>(std::lround(height * dpr)));
  if (w != context_->drawingBufferWidth() ||
      h != context_->drawingBufferHeight()) {
    context_->setDrawingBufferSize(w, h);
    displayWhole_ = false; // a resized drawing buffer starts cleared
  }
}

void GpuCompositor::showView(const CompositeView &view, int width, int height) {
  resizeDisplay(width, height, view.dpr);
  shownView_ = view;
  // Needed even when the size stays the same, because a new view can move the whole picture.
  // Nothing is drawn until the next render call.
  displayWhole_ = false;
}

// May be called repeatedly, and the destructor calls it too. Layer textures are not freed here;
// their holders release them through deleteLayer.
void GpuCompositor::destroy() {
  if (destroyed_)
    return;
  destroyed_ = true;
  context_->makeCurrent();
  glDeleteTextures(1, &paperTexture_);
  glDeleteVertexArrays(1, &vertexArray_);
  glDeleteBuffers(1, &buffer_);
  glDeleteProgram(program_);
}

std::vector<std::uint8_t> GpuCompositor::readDisplayPixels() {
  const int w = context_->drawingBufferWidth();
  const int h = context_->drawingBufferHeight();
  std::vector<std::uint8_t> bottomUp(static_cast<std::size_t>(w) * h * 4);
  context_->makeCurrent();
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
  std::vector<std::uint8_t> topDown(bottomUp.size());
  const auto rowBytes = static_cast<std::size_t>(w) * 4;
  // GL returns the bottom row first, so rows are copied in reverse: with three rows, output row 0
  // comes from row 2.
  for (int row = 0; row < h; ++row) {
    std::memcpy(topDown.data() + rowBytes * static_cast<std::size_t>(row),
                bottomUp.data() +
                    rowBytes * static_cast<std::size_t>(h - 1 - row),
                rowBytes);
  }
  return topDown;
}

int GpuCompositor::displayWidth() const {
  return context_->drawingBufferWidth();
}
int GpuCompositor::displayHeight() const {
  return context_->drawingBufferHeight();
}

} // namespace quillmoth::brush
