#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace quillmoth::brush {

// The texture a layer keeps for the compositor: a texture name (GL) or slot (CPU) and its size.
struct LayerTexture {
    std::uint32_t texture = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const LayerTexture&, const LayerTexture&) = default;
};

// One layer of a frame, bottom first. `opacity` is a fraction 0..1.
struct LayerDraw {
    LayerTexture handle;
    bool visible = true;
    double opacity = 1.0;
};

// Offset (CSS pixels), scale and device-pixel ratio of the document on the display. The engine
// always draws at the origin, scale 1, ratio 1.
struct CompositeView {
    double x = 0;
    double y = 0;
    double scale = 1;
    double dpr = 1;
};

struct DocumentSize {
    int width = 0;
    int height = 0;
};

// A rectangle of display pixels, row 0 at the top.
struct DisplayRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// What uploads and composites have cost so far (CPU time on the calling thread; the GPU's own
// work after a flush is not in it). Read by the page's frame trace.
struct CompositorTimes {
    int uploads = 0;
    double uploadMs = 0;
    int composites = 0;
    double compositeMs = 0;
};

// Shows the document: keeps one texture per layer and draws them bottom to top with normal
// premultiplied source-over at each layer's opacity, over opaque white paper or transparency.
// Pixels handed in are the surfaces' own bytes: premultiplied RGBA, 8 bits per channel.
class LayerCompositor {
  public:
    virtual ~LayerCompositor() = default;

    // A texture of that size with undefined contents.
    virtual LayerTexture createLayer(int width, int height) = 0;
    virtual void deleteLayer(const LayerTexture& handle) = 0;
    // Replaces the whole texture from a texture-sized surface (width × height × 4 bytes).
    virtual void uploadFull(const LayerTexture& handle, std::span<const std::uint8_t> surface) = 0;
    // Replaces a rectangle from tightly packed pixels (row length = width). Does nothing when the
    // rectangle is empty after clipping to the texture or the buffer is shorter than
    // width × height × 4 bytes.
    virtual void uploadRectPixels(const LayerTexture& handle, std::span<const std::uint8_t> pixels,
                                  int x, int y, int width, int height) = 0;
    // Replaces a rectangle straight from a texture-sized surface's memory (row length = texture
    // width), without copying it first: how strokes upload the tiles they touched.
    virtual void uploadSurfaceRect(const LayerTexture& handle,
                                   std::span<const std::uint8_t> surface, int x, int y, int width,
                                   int height) = 0;
    // Draws one frame. `paper` asks for opaque white under the layers instead of transparency.
    virtual void render(std::span<const LayerDraw> layers, const CompositeView& view,
                        DocumentSize documentSize, bool paper) = 0;
    // Draws only `rect` of the frame, the same pixels a whole `render` gives there, and leaves the
    // rest of the display as the last frame drew it (the display keeps its pixels between frames).
    // Draws the whole frame while the display holds no whole frame yet: at first and after a
    // resize. Nothing happens for a rectangle outside the display.
    virtual void renderRect(std::span<const LayerDraw> layers, const CompositeView& view,
                            DocumentSize documentSize, bool paper, DisplayRect rect) = 0;
    virtual void resizeDisplay(int width, int height, double dpr) = 0;
    // Releases what the compositor itself holds; layer textures are deleted before, one by one.
    virtual void destroy() = 0;

    // The displayed frame read back: premultiplied RGBA, display width × height, row 0 at the top.
    virtual std::vector<std::uint8_t> readDisplayPixels() = 0;
    virtual int displayWidth() const = 0;
    virtual int displayHeight() const = 0;

    [[nodiscard]] const CompositorTimes& times() const { return times_; }

  protected:
    CompositorTimes times_;
};

}  // namespace quillmoth::brush
