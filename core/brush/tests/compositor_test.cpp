#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "quillmoth/brush/cpu_compositor.hpp"
#include "quillmoth/brush/layer_blend.hpp"

namespace quillmoth::brush {
namespace {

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
    EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 9), 4);
    compositor.uploadRectPixels(texture, solid(1, 1, 7, 7, 7, 7), 0, 0, 2, 2);  // too short
    EXPECT_EQ(compositor.texturePixels(texture)[0], 0);

    // Straight from a surface's memory: only the rectangle is taken.
    auto surface = solid(4, 3, 1, 1, 1, 1);
    surface[(1 * 4 + 1) * 4] = 50;
    compositor.uploadSurfaceRect(texture, surface, 1, 1, 1, 1);
    EXPECT_EQ(compositor.texturePixels(texture)[(1 * 4 + 1) * 4], 50);
    EXPECT_EQ(compositor.texturePixels(texture)[0], 0);
    compositor.deleteLayer(texture);
    EXPECT_EQ(compositor.textureCount(), 0U);
}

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

}  // namespace
}  // namespace quillmoth::brush
