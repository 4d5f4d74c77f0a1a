/*
 * Saves documents to JSON text and loads them back, checking what survives, what opens blank and
 * which pixels a layer gets. A load may be given current JSON, a bare image data URL or text that
 * is not accepted, and it replaces the layers that were there. Images go through a decoder that
 * may answer later, which the last test uses to let one load overtake another.
 */
#include <gtest/gtest.h>

#include "../src/engine_internals.hpp"
#include "engine_harness.hpp"
#include "quillmoth/engine/content_format.hpp"
#include "quillmoth/raster/codec.hpp"

namespace quillmoth::engine::testing {
namespace {

constexpr raster::Rgba8 kWhite{255, 255, 255, 255};

// Joins raw text without escaping, so members must already be valid JSON members without the outer
// braces. Empty data leaves that member out entirely.
std::string layerJson(const std::string& members, const std::string& data) {
    return "{" + members + (data.empty() ? "" : ",\"data\":\"" + data + "\"") + "}";
}

TEST(SketchContent, OneBackgroundSerialisesWithEveryFlagAndNoRecords) {
    EngineHarness h(3, 2);
    const std::string content = h.engine->serializeDocument();
    const std::string prefix =
        R"({"__v":1,"layers":[{"id":"layer-1","name":"Background","visible":true,"opacity":100,)"
        R"("isBackground":true,"isReference":false,"isText":false,"isShape":false,)"
        R"("data":"data:image/png;base64,)";
    EXPECT_EQ(content.substr(0, prefix.size()), prefix);
    // The image data is the last member, so no text, shape or reference record follows it. The PNG
    // bytes themselves are not compared here.
    EXPECT_TRUE(content.ends_with("\"}]}"));
}

TEST(SketchContent, ADocumentSurvivesSerialiseLoadSerialiseByteForByte) {
    EngineHarness h(70, 40);
    h.engine->addReference({solidPng(3, 2, {90, 120, 200, 255}), 3, 2});
    h.engine->addLayer();
    LayerRecord* top = EngineInternals::mutableLayer(*h.engine, h.ids().back());
    // Red 200 at alpha 77 is stored premultiplied as about 60, while PNG holds straight alpha, so
    // equal text also shows that converting there and back settles on the same bytes.
    raster::SurfaceView(*top->canvas)
        .sub({5, 5, 20, 10})
        .fill(raster::premultiply({200, 10, 40, 77}));
    h.engine->setLayerOpacity(top->id, 33);
    const std::string first = h.engine->serializeDocument();
    EngineHarness other(70, 40);
    other.engine->loadDocument(first);
    EXPECT_EQ(other.engine->serializeDocument(), first);
    EXPECT_EQ(other.engine->layerCounter(), 3);
    other.engine->addLayer();
    EXPECT_EQ(other.names().back(), "Layer 3");
    EXPECT_EQ(other.engine->activeLayerId(), other.ids().back());
}

TEST(SketchContent, UnacceptedContentOpensBlank) {
    const std::vector<std::string> cases{"  {\"__v\":1,\"layers\":[]}",
                                         R"({"__v":"1","layers":[{}]})",
                                         "{not json",
                                         "",
                                         R"({"__v":1,"layers":{}})",
                                         "[1]"};
    for (const auto& content : cases) {
        EngineHarness h(4, 4);
        // Gives the load an extra layer to discard; without it a call that changed nothing could
        // pass too.
        h.engine->addLayer();
        bool done = false;
        // Content that is not accepted still has to finish without an error, and before the checks
        // below run.
        h.engine->loadDocument(content, [&done](auto error) { done = !error; });
        EXPECT_TRUE(done);
        EXPECT_EQ(h.ids(), std::vector<std::string>{"layer-1"}) << content;
        EXPECT_EQ(h.pixel("layer-1", 3, 3), kWhite);
        EXPECT_FALSE(h.engine->canUndo());
    }
}

TEST(SketchContent, ALegacyImageDataUrlOpensAsOneBackgroundOverWhite) {
    EngineHarness h(4, 4);
    h.engine->loadDocument(solidPng(2, 2, {0, 0, 0, 128}));
    ASSERT_EQ(h.ids(), std::vector<std::string>{"layer-1"});
    // Black at alpha 128 over white leaves 255 * (255 - 128) / 255 = 127 in each colour channel.
    EXPECT_EQ(h.pixel("layer-1", 0, 0), (raster::Rgba8{127, 127, 127, 255}));
    EXPECT_EQ(h.pixel("layer-1", 3, 3), kWhite);  // natural size, not scaled
}

TEST(SketchContent, BackgroundIsWhiteOnlyWithoutReferenceLayers) {
    const std::string clearBackground =
        layerJson(R"("id":"bg","name":"B","visible":true,"opacity":100,"isBackground":true)",
                  solidPng(4, 4, {0, 0, 0, 0}));
    const std::string reference = layerJson(
        R"("id":"r","name":"Reference","visible":true,"opacity":100,"isBackground":false,"isReference":true,)"
        R"("referenceImage":{"dataUrl":"data:image/webp;base64,AAAA","x":0,"y":0,"width":4,"height":4})",
        "");
    EngineHarness withRef(4, 4);
    withRef.engine->loadDocument(R"({"__v":1,"layers":[)" + reference + "," + clearBackground +
                                 "]}");
    // The reference layer counts even though its image yields no pixels, so the clear background
    // is not filled with white.
    EXPECT_EQ(withRef.pixel("bg", 1, 1).a, 0);
    // The reference failed to decode: empty layer, placement kept and written back.
    EXPECT_EQ(withRef.pixel("r", 1, 1).a, 0);
    EXPECT_NE(withRef.engine->serializeDocument().find("data:image/webp;base64,AAAA"),
              std::string::npos);
    EngineHarness without(4, 4);
    without.engine->loadDocument(R"({"__v":1,"layers":[)" + clearBackground + "]}");
    EXPECT_EQ(without.pixel("bg", 1, 1), kWhite);
}

TEST(SketchContent, VectorLayersAreRedrawnFromTheirRecords) {
    EngineHarness h(4, 4);
    std::vector<std::string> drawn;
    h.engine->setVectorLayerPainter([&drawn](const LayerMeta& layer, raster::SurfaceView surface) {
        drawn.push_back(layer.text->content);
        // Paints one pixel only, so the rest shows whether the layer was left clear before the
        // painter ran.
        surface.sub({0, 0, 1, 1}).fill({9, 9, 9, 255});
    });
    // The x delimiter is needed because the colour value ends in a bracket followed by a quote,
    // which would close a plain raw string.
    const std::string members =
        R"x("id":"t","name":"T","visible":true,"opacity":100,"isBackground":false,"isText":true,)x"
        R"x("text":{"content":"record","x":1,"y":2,"fontSize":32,"color":"rgb(1,2,3)",)x"
        R"x("bold":false,"italic":false})x";
    h.engine->loadDocument(R"({"__v":1,"layers":[)" +
                           layerJson(members, solidPng(4, 4, {255, 0, 0, 255})) + "]}");
    EXPECT_EQ(drawn, std::vector<std::string>{"record"});
    EXPECT_EQ(h.pixel("t", 0, 0), (raster::Rgba8{9, 9, 9, 255}));
    EXPECT_EQ(h.pixel("t", 2, 2).a, 0);  // the stored pixels do not show
}

TEST(SketchContent, SizeIsUtf8BytesAndThumbnailsKeepTheirAspect) {
    EXPECT_EQ(contentSizeBytes("é"), 2U);
    // The width becomes 320, so 1000 by 250 gives 250 * 320 / 1000 = 80, while 2000 by 1 gives
    // 0.16 and is raised to 1.
    const std::vector<std::tuple<int, int, int>> sizes{
        {1000, 250, 80}, {2000, 1, 1}, {320, 640, 640}};
    for (const auto& [w, h, expected] : sizes) {
        EXPECT_EQ(sketchThumbnailHeight(w, h), expected);
    }
    EngineHarness small(1000, 250);
    const auto url = sketchThumbnail(small.engine->compositeCanvas());
    const auto jpeg = raster::decode_data_url(url);
    ASSERT_TRUE(jpeg.has_value());
    EXPECT_EQ(jpeg->width(), 320);
    EXPECT_EQ(jpeg->height(), 80);
    EngineHarness line(2000, 1);
    const auto thin = raster::decode_data_url(sketchThumbnail(line.engine->compositeCanvas()));
    ASSERT_TRUE(thin.has_value());
    EXPECT_EQ(thin->height(), 1);
}

TEST(SketchContent, ANewerLoadWinsOverOneStillDecoding) {
    // Keeps the callbacks instead of answering, so the test chooses when an image arrives. It is
    // declared before the engine and therefore destroyed after it.
    struct Deferred : ImageDecoder {
        void decode(const std::string&, Done done) override { pending.push_back(std::move(done)); }
        std::vector<Done> pending;
    } deferred;
    ManualFrameScheduler scheduler;
    SeededRandomSource random(1);
    SketchEngine engine(4, 4,
                        {std::make_unique<brush::CpuCompositor>(), scheduler, deferred, random});
    engine.loadDocument(R"({"__v":1,"layers":[{"id":"a","name":"A","visible":true,"opacity":100,)"
                        R"("isBackground":true,"data":"data:image/webp;base64,AAAA"}]})");
    EXPECT_TRUE(engine.layers().empty());  // waiting for the image
    engine.loadDocument("");
    // The older load's answer arrives last; it must neither bring back layer a nor add to the
    // blank document.
    deferred.pending[0](std::nullopt);
    ASSERT_EQ(engine.layers().size(), 1U);
    EXPECT_EQ(engine.layers()[0].id, "layer-1");
}

}  // namespace
}  // namespace quillmoth::engine::testing
