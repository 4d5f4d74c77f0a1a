/*
 * Checks how a grain picture reaches the brush, both when it can be read at once and when the page
 * has to decode it. The first test draws the same stroke with different grains and compares whole
 * canvases. The second holds back the decoder's answers and releases them by hand, to show that a
 * grain appears only once decoded and that an answer to an outdated request is dropped.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine_harness.hpp"

namespace quillmoth::engine::testing {
namespace {

const char* kGrainBrush =
    R"({"name":"Grain","texture":"grain","textureAmount":90,"grainMode":"texturized"})";

// Black and white dots: a grain that shows in every dab.
std::string dotsPng() {
    raster::Surface s(16, 16);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            // The sum modulo 7 scatters the dots: (0, 0) gives 0 and is black, (1, 0) gives 3 and
            // is white, (1, 1) gives 8, so 1, and is black.
            const std::uint8_t v = (x * 3 + y * 5) % 7 < 3 ? 0 : 255;
            s.set_pixel(x, y, {v, v, v, 255});
        }
    }
    return raster::png_data_url(s);
}

// Everything but the grain is fixed, so any difference between two results comes from the grain.
raster::Surface drawWithGrain(std::optional<std::string> grain) {
    EngineHarness h(120, 80);
    h.engine->setTool("brush");
    h.engine->setBrushSize(40);
    h.engine->setBrush(brush::OrderedJson::parse(kGrainBrush), std::nullopt,
                       grain ? std::optional<std::string_view>(*grain) : std::nullopt);
    brush::StrokePoint a;
    a.x = 20;
    a.y = 40;
    brush::StrokePoint b = a;
    b.x = 100;
    h.engine->beginStroke(a, "mouse");
    h.engine->addStrokePoints({&b, 1});
    h.engine->endStroke();
    // Runs the frames still scheduled, so that the canvas holds the finished stroke before it is
    // copied.
    h.scheduler.drain();
    return *h.engine->findLayer("layer-1")->canvas;
}

TEST(BrushGrain, TheGrainPhotoShapesTheStrokeAndAnUnreadableOneIsNone) {
    const raster::Surface procedural = drawWithGrain(std::nullopt);
    EXPECT_NE(drawWithGrain(dotsPng()), procedural);
    std::string damaged = dotsPng();
    // Half a PNG cannot be decoded, and the stroke must then match the one drawn with no grain
    // picture.
    damaged.resize(damaged.size() / 2);
    EXPECT_EQ(drawWithGrain(damaged), procedural);
    EXPECT_EQ(drawWithGrain("data:image/png;base64,"), procedural);
}

// Answers decode requests only when told to.
struct DeferredDecoder final : ImageDecoder {
    // Keeps each callback in request order, so pending[0] answers the first request and pending[1]
    // the second.
    void decode(const std::string&, Done done) override { pending.push_back(std::move(done)); }
    std::vector<Done> pending;
};

TEST(BrushGrain, PicturesThePageDecodesArriveLaterAndALaterChoiceWins) {
    ManualFrameScheduler scheduler;
    DeferredDecoder decoder;
    SeededRandomSource random{7};
    SketchEngine engine(
        32, 32, EnginePorts{std::make_unique<brush::CpuCompositor>(), scheduler, decoder, random});
    const auto webp = std::optional<std::string_view>("data:image/webp;base64,UklGRg==");
    // Two by two pixels at four bytes each make the 16 bytes.
    const DecodedImage tile{2, 2, std::vector<std::uint8_t>(16, 200)};

    engine.setBrushGrain(webp);
    ASSERT_EQ(decoder.pending.size(), 1U);
    EXPECT_EQ(engine.brushGrain(), nullptr);
    decoder.pending[0](tile);
    ASSERT_NE(engine.brushGrain(), nullptr);
    EXPECT_EQ(engine.brushGrain()->width(), 2);

    engine.setBrushGrain(webp);
    // Choosing a new picture drops the old grain at once, before the new one has arrived.
    EXPECT_EQ(engine.brushGrain(), nullptr);
    engine.setBrushGrain(std::nullopt);
    decoder.pending[1](tile);  // superseded
    EXPECT_EQ(engine.brushGrain(), nullptr);
}

}  // namespace
}  // namespace quillmoth::engine::testing
