/*
 * Checks layer compositing on the CPU with small textures whose expected bytes can be worked out
 * by hand. Tests create layers, upload pixels, call render for a whole frame or renderRect for a
 * changed part, and read the display back. The compositor keeps the last frame between calls, so
 * the order matters: a rectangle is only enough once a whole frame of the current size and view
 * exists. The view tests compare against a separate, slow model of the mapping from display pixels
 * to document texels.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "quillmoth/brush/cpu_compositor.hpp"
#include "quillmoth/brush/layer_blend.hpp"

namespace quillmoth::brush {
namespace {

// Fills a tightly packed RGBA buffer. The values are stored as given, so a caller wanting
// translucent paint has to pass colour already multiplied by alpha.
std::vector<std::uint8_t> solid(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                                std::uint8_t a) {
    std::vector<std::uint8_t> px(static_cast<std::size_t>(w * h) * 4);
    for (std::size_t i = 0; i < px.size(); i += 4) {
        px[i] = r;
        px[i + 1] = g;
        px[i + 2] = b;
        px[i + 3] = a;
    }
    return px;
}

// The first case works out as 0 × 0.5 + 255 × (1 - 0.5) = 127.5, rounded to 128. Onto an empty
// pixel the source arrives unchanged, because premultiplied colour needs no division by alpha. A
// transparent source and an opacity of 0 must both leave the destination exactly as it was.
TEST(LayerBlend, PremultipliedSourceOverAtOpacity) {
    struct Case {
        std::vector<std::uint8_t> dst, src;
        double opacity;
        std::vector<std::uint8_t> expected;
    };
    const std::vector<Case> cases{
        {{255, 255, 255, 255}, {0, 0, 0, 255}, 0.5, {128, 128, 128, 255}},
        {{255, 255, 255, 255}, {0, 0, 0, 255}, 1.0, {0, 0, 0, 255}},
        {{0, 0, 0, 0}, {100, 50, 0, 128}, 1.0, {100, 50, 0, 128}},
        {{10, 20, 30, 255}, {0, 0, 0, 0}, 0.7, {10, 20, 30, 255}},
        {{255, 255, 255, 255}, {200, 0, 0, 200}, 0.0, {255, 255, 255, 255}},
    };
    for (const auto& c : cases) {
        // The blend writes into its destination, so it works on a copy of the case.
        auto dst = c.dst;
        blendPremultipliedOver(dst.data(), c.src.data(), 1, c.opacity);
        EXPECT_EQ(dst, c.expected);
    }
}

TEST(CpuCompositor, DrawsOnlyUploadedPixelsOverPaperOrTransparency) {
    CpuCompositor compositor;
    compositor.resizeDisplay(3, 2, 1);
    const LayerTexture texture = compositor.createLayer(3, 2);
    const auto red = solid(3, 2, 255, 0, 0, 255);
    compositor.uploadFull(texture, red);
    // A hidden layer leaves just the background: 24 bytes for 3 × 2 pixels, all 0 without paper
    // and all 255 with it. An opaque visible layer must then cover the paper completely.
    const std::vector<LayerDraw> hidden{{texture, false, 1.0}};
    compositor.render(hidden, {}, {3, 2}, false);
    EXPECT_EQ(compositor.readDisplayPixels(), std::vector<std::uint8_t>(24, 0));
    compositor.render(hidden, {}, {3, 2}, true);
    EXPECT_EQ(compositor.readDisplayPixels(), std::vector<std::uint8_t>(24, 255));
    const std::vector<LayerDraw> shown{{texture, true, 1.0}};
    compositor.render(shown, {}, {3, 2}, true);
    EXPECT_EQ(compositor.readDisplayPixels(), red);
}

TEST(CpuCompositor, RectUploadsClipToTheTextureAndSkipShortBuffers) {
    CpuCompositor compositor;
    const LayerTexture texture = compositor.createLayer(4, 3);
    compositor.uploadFull(texture, solid(4, 3, 0, 0, 0, 0));  // new textures are undefined
    compositor.uploadRectPixels(texture, solid(2, 2, 9, 9, 9, 9), 3, 2, 2, 2);  // edge tile
    const auto pixels = compositor.texturePixels(texture);
    EXPECT_EQ(pixels[(2 * 4 + 3) * 4], 9);
    // The 2 × 2 tile starts at the last column and row of a 4 × 3 texture, so one texel fits and
    // exactly its four bytes may be 9. More would mean that the rest had wrapped into another row.
    EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 9), 4);
    // Four bytes are offered for a rectangle that needs 16. The upload is dropped as a whole, so
    // the texel keeps its 0.
    compositor.uploadRectPixels(texture, solid(1, 1, 7, 7, 7, 7), 0, 0, 2, 2);  // too short
    EXPECT_EQ(compositor.texturePixels(texture)[0], 0);

    // Straight from a surface's memory: only the rectangle is taken.
    auto surface = solid(4, 3, 1, 1, 1, 1);
    surface[(1 * 4 + 1) * 4] = 50;
    // Here the buffer is the whole surface, and the rectangle gives the place to read as well as
    // the place to write. The neighbouring value 1 must not come along.
    compositor.uploadSurfaceRect(texture, surface, 1, 1, 1, 1);
    EXPECT_EQ(compositor.texturePixels(texture)[(1 * 4 + 1) * 4], 50);
    EXPECT_EQ(compositor.texturePixels(texture)[0], 0);
    compositor.deleteLayer(texture);
    EXPECT_EQ(compositor.textureCount(), 0U);
}

// Memory is handed on by size, not by order: the 3 × 1 texture created in between needs 12 bytes
// and must leave the freed 16 for the next 2 × 2 one. The handle is still a new one, so an old
// handle cannot be mistaken for the new texture. The saved pointer is only compared, never read.
TEST(CpuCompositor, ANewTextureReusesTheMemoryOfADeletedOne) {
    CpuCompositor compositor;
    const LayerTexture first = compositor.createLayer(2, 2);
    compositor.uploadFull(first, solid(2, 2, 1, 2, 3, 4));
    const std::uint8_t* memory = compositor.texturePixels(first).data();
    compositor.deleteLayer(first);
    const LayerTexture other = compositor.createLayer(3, 1);  // another size: fresh memory
    const LayerTexture second = compositor.createLayer(2, 2);
    EXPECT_NE(second.texture, first.texture);
    EXPECT_EQ(compositor.texturePixels(second).data(), memory);
    EXPECT_EQ(compositor.texturePixels(other).size(), 12U);
    EXPECT_EQ(compositor.textureCount(), 2U);
}

// A layer changed inside a rectangle: redrawing only that rectangle over the kept display gives
// the pixels of a whole composite, and a rectangle before the first whole frame draws everything.
TEST(CpuCompositor, ARectangleCompositeAfterAChangeEqualsAWholeComposite) {
    constexpr int kW = 7;
    constexpr int kH = 5;
    CpuCompositor compositor;
    compositor.resizeDisplay(kW, kH, 1);
    const LayerTexture bottom = compositor.createLayer(kW, kH);
    const LayerTexture top = compositor.createLayer(kW, kH);
    compositor.uploadFull(bottom, solid(kW, kH, 30, 60, 90, 255));
    compositor.uploadFull(top, solid(kW, kH, 0, 0, 0, 0));
    const std::vector<LayerDraw> layers{{bottom, true, 1.0}, {top, true, 0.6}};
    // The rectangle names a single pixel, yet the full display is compared below, which proves
    // that the first call drew everything.
    compositor.renderRect(layers, {}, {kW, kH}, true, {2, 1, 1, 1});  // no whole frame yet
    const auto first = compositor.readDisplayPixels();
    compositor.render(layers, {}, {kW, kH}, true);
    EXPECT_EQ(first, compositor.readDisplayPixels());

    compositor.uploadRectPixels(top, solid(3, 2, 100, 0, 50, 200), 3, 2, 3, 2);
    compositor.renderRect(layers, {}, {kW, kH}, true, {3, 2, 3, 2});
    const auto partial = compositor.readDisplayPixels();
    compositor.render(layers, {}, {kW, kH}, true);
    EXPECT_EQ(partial, compositor.readDisplayPixels());
    EXPECT_NE(partial, first);

    // Outside the rectangle the display keeps what the last frame drew.
    compositor.uploadFull(top, solid(kW, kH, 0, 0, 0, 0));
    compositor.renderRect(layers, {}, {kW, kH}, true, {-4, -4, 5, 5});
    const auto clipped = compositor.readDisplayPixels();
    EXPECT_EQ(clipped[0], first[0]);
    EXPECT_EQ(clipped[(2 * kW + 3) * 4], partial[(2 * kW + 3) * 4]);
    compositor.renderRect(layers, {}, {kW, kH}, true, {kW, 0, 3, 3});  // off the display
    EXPECT_EQ(compositor.readDisplayPixels(), clipped);

    // A resized display holds no frame: the next rectangle composite draws all of it.
    compositor.resizeDisplay(kW, kH + 1, 1);
    compositor.resizeDisplay(kW, kH, 1);
    compositor.renderRect(layers, {}, {kW, kH}, true, {0, 0, 1, 1});
    EXPECT_EQ(compositor.readDisplayPixels(), first);
}

// A layer whose every pixel differs: opaque, red and green from its position.
std::vector<std::uint8_t> gradient(int w, int h) {
    std::vector<std::uint8_t> px(static_cast<std::size_t>(w * h) * 4);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = px.data() + (static_cast<std::size_t>(y) * w + x) * 4;
            p[0] = static_cast<std::uint8_t>(x * 255 / std::max(1, w - 1));
            p[1] = static_cast<std::uint8_t>(y * 255 / std::max(1, h - 1));
            p[2] = 40;
            p[3] = 255;
        }
    }
    return px;
}

// What a view must show: each display pixel's centre mapped into the document, the texel under
// it at 100 % and above, the mean of the texels its footprint covers below; white paper or
// transparency outside the document.
std::vector<std::uint8_t> expectedView(const std::vector<std::uint8_t>& doc, int w, int h,
                                       const CompositeView& view, int displayW, int displayH) {
    std::vector<std::uint8_t> out(static_cast<std::size_t>(displayW * displayH) * 4, 0);
    const double perPixel = 1.0 / (view.scale * view.dpr);
    const int footprint = std::max(1, static_cast<int>(std::lround(perPixel)));
    for (int y = 0; y < displayH; ++y) {
        for (int x = 0; x < displayW; ++x) {
            const double u = (x + 0.5) * perPixel - view.x / view.scale;
            const double v = (y + 0.5) * perPixel - view.y / view.scale;
            if (u < 0 || v < 0 || u >= w || v >= h) continue;
            const int x0 = static_cast<int>(std::floor(u - (footprint - 1) / 2.0));
            const int y0 = static_cast<int>(std::floor(v - (footprint - 1) / 2.0));
            for (int c = 0; c < 4; ++c) {
                double sum = 0;
                for (int j = 0; j < footprint; ++j) {
                    for (int i = 0; i < footprint; ++i) {
                        // Repeats the border texels for a footprint that sticks out over the
                        // document's edge.
                        const int tx = std::clamp(x0 + i, 0, w - 1);
                        const int ty = std::clamp(y0 + j, 0, h - 1);
                        sum += doc[(static_cast<std::size_t>(ty) * w + tx) * 4 + c];
                    }
                }
                out[(static_cast<std::size_t>(y) * displayW + x) * 4 + c] =
                    static_cast<std::uint8_t>(std::lround(sum / (footprint * footprint)));
            }
        }
    }
    return out;
}

int largestDifference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    // Buffers of unequal length start at 256, more than two bytes can differ, so they fail at any
    // tolerance used here. The loop then stays within the shorter one.
    int largest = a.size() == b.size() ? 0 : 256;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        largest = std::max(largest, std::abs(int(a[i]) - int(b[i])));
    }
    return largest;
}

TEST(CpuCompositor, AShownViewDrawsTheDocumentAtItsZoomAndOffset) {
    constexpr int kW = 16;
    constexpr int kH = 8;
    const auto doc = gradient(kW, kH);
    struct Case {
        const char* name;
        CompositeView view;
        int displayW, displayH;
        int tolerance;
    };
    // Views that show one texel per pixel must match exactly; those that average get a tolerance
    // of 1 for rounding. In the last case 0.5 × 2 makes one texel per device pixel, and the offset
    // of -2 at half size moves the document by 4, so the first pixel shows texel 4.
    const std::vector<Case> cases{
        {"100 %", {0, 0, 1, 1}, kW, kH, 0},
        {"200 %, the document's corner above and left of the display", {-6, -4, 2, 1}, 12, 6, 0},
        {"100 % on a display of device ratio 2", {0, 0, 1, 2}, kW, kH, 0},
        {"50 %", {0, 0, 0.5, 1}, kW / 2, kH / 2, 1},
        {"25 %", {0, 0, 0.25, 1}, kW / 4, kH / 4, 1},
        {"50 % at device ratio 2 is one texel a pixel", {-2, 0, 0.5, 2}, 6, 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CpuCompositor compositor;
        compositor.resizeDisplay(kW, kH, 1);
        const LayerTexture layer = compositor.createLayer(kW, kH);
        compositor.uploadFull(layer, doc);
        // The display size is given in page pixels and multiplied by the device ratio, so 6 × 4 at
        // ratio 2 becomes 12 × 8 real pixels. This replaces the size set by resizeDisplay.
        compositor.showView(c.view, c.displayW, c.displayH);
        const std::vector<LayerDraw> layers{{layer, true, 1.0}};
        compositor.render(layers, {}, {kW, kH}, false);
        const int deviceW = static_cast<int>(std::lround(c.displayW * c.view.dpr));
        const int deviceH = static_cast<int>(std::lround(c.displayH * c.view.dpr));
        ASSERT_EQ(compositor.displayWidth(), deviceW);
        ASSERT_EQ(compositor.displayHeight(), deviceH);
        EXPECT_LE(largestDifference(compositor.readDisplayPixels(),
                                    expectedView(doc, kW, kH, c.view, deviceW, deviceH)),
                  c.tolerance);
    }
}

TEST(CpuCompositor, AShownViewKeepsPaperInsideTheDocumentAndRedrawsChangesInDocumentPixels) {
    constexpr int kW = 8;
    constexpr int kH = 6;
    CpuCompositor compositor;
    compositor.resizeDisplay(kW, kH, 1);
    const LayerTexture paperless = compositor.createLayer(kW, kH);
    compositor.uploadFull(paperless, solid(kW, kH, 0, 0, 0, 0));
    // The document, half size, sits 2 pixels right and 1 down on a 10 × 6 display.
    compositor.showView({2, 1, 0.5, 1}, 10, 6);
    const std::vector<LayerDraw> layers{{paperless, true, 1.0}};
    compositor.render(layers, {}, {kW, kH}, true);
    const auto shown = compositor.readDisplayPixels();
    // Reads alpha, which is enough to tell paper from the page. The 10 is the display's width, not
    // the document's.
    const auto at = [&](const std::vector<std::uint8_t>& px, int x, int y) {
        return px[(static_cast<std::size_t>(y) * 10 + x) * 4 + 3];
    };
    // Half of 8 × 6 is 4 × 3, so the document covers columns 2 to 5 and rows 1 to 3. The probes
    // sit on its corners and just outside them.
    EXPECT_EQ(at(shown, 2, 1), 255);  // paper under the document
    EXPECT_EQ(at(shown, 5, 3), 255);
    EXPECT_EQ(at(shown, 1, 1), 0);  // the page shows beside it
    EXPECT_EQ(at(shown, 6, 1), 0);
    EXPECT_EQ(at(shown, 2, 4), 0);

    // A stroke's change, given in document pixels, is redrawn where the view shows it, and the
    // display then equals a whole frame: no stale pixels at the rectangle's edges.
    compositor.uploadRectPixels(paperless, solid(3, 3, 200, 0, 0, 255), 3, 1, 3, 3);
    compositor.renderRect(layers, {}, {kW, kH}, true, {3, 1, 3, 3});
    const auto partial = compositor.readDisplayPixels();
    compositor.render(layers, {}, {kW, kH}, true);
    EXPECT_EQ(partial, compositor.readDisplayPixels());
    EXPECT_NE(partial, shown);

    // Panning redraws from the textures as they are.
    compositor.showView({0, 0, 0.5, 1}, 10, 6);
    compositor.renderRect(layers, {}, {kW, kH}, true, {0, 0, 1, 1});  // a new view draws it all
    const auto panned = compositor.readDisplayPixels();
    EXPECT_EQ(at(panned, 0, 0), 255);
    EXPECT_EQ(at(panned, 4, 0), 0);
    // Without the offset, pixel (2, 1) averages texels 4 and 5 of rows 2 and 3, all inside the
    // painted square, so red is exactly 200.
    EXPECT_EQ(panned[(static_cast<std::size_t>(1) * 10 + 2) * 4], 200);
}

}  // namespace
}  // namespace quillmoth::brush
