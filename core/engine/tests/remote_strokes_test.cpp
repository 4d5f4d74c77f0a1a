/*
 * Draws strokes on one engine, takes the stroke events it broadcasts, applies them to another and
 * compares layers, textures and history. Pair holds the two engines: drawOnSender fills the
 * sender's event list, and forward replays the stroke events on the receiver and then empties that
 * list, so a test that needs a payload must read it before forwarding. Tests that need odd or
 * hand-timed input pass JSON payloads straight to applyCollabStroke, starting with the begin
 * event. An applied stroke changes the receiver's pixels but adds no step to its undo history.
 */
#include "quillmoth/engine/strokes/remote_strokes.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "../src/engine_internals.hpp"
#include "engine_harness.hpp"

namespace quillmoth::engine::testing {
namespace {

brush::StrokePoint pt(double x, double y, double pressure = 1, double time = 0) {
    brush::StrokePoint p;
    p.x = x;
    p.y = y;
    p.pressure = pressure;
    p.time = time;
    return p;
}

// Two participants on the same document: `sender` draws, `receiver` applies what it sends.
struct Pair {
    // Both engines get the same starting pixels and the same extra layer, since the tests compare
    // whole layers and address them by one id on either side. The green line at y = 30, from x =
    // 10 to 89, gives strokes something other than plain paper to cover or erase.
    Pair() : sender(96, 64), receiver(96, 64) {
        for (EngineHarness* h : {&sender, &receiver}) {
            raster::Surface& bg = *EngineInternals::mutableLayer(*h->engine, "layer-1")->canvas;
            for (int x = 10; x < 90; ++x) bg.set_pixel(x, 30, {0, 90, 0, 255});
            h->engine->syncLayer("layer-1");
            h->engine->addLayer();  // same seed on both: the same layer id
        }
        sender.startSession();
        receiver.engine->setCollabUserId("other");
        // The receiver's own broadcasts are recorded too, so a test can tell whether applying a
        // remote stroke sends anything on. The callback captures this, so a Pair must stay where
        // it was built.
        receiver.engine->setCollabBroadcast([this](const std::string& e, const nlohmann::json& p) {
            receiver.events.emplace_back(e, p);
        });
    }
    // Each later point is sent on its own and followed by a frame, so the stroke is drawn step by
    // step like a live one. With a single point the loop does not run and the stroke is just a
    // begin and an end, which the tap test relies on. The list must not be empty, because front()
    // is read first.
    void drawOnSender(const std::vector<brush::StrokePoint>& points) {
        sender.engine->beginStroke(points.front(), "mouse");
        for (std::size_t i = 1; i < points.size(); ++i) {
            sender.engine->addStrokePoints({&points[i], 1});
            sender.scheduler.runFrame();
        }
        sender.engine->endStroke();
        sender.scheduler.drain();
    }
    void forward() {
        for (const auto& [event, payload] : sender.events) {
            // Searching backwards from position 0 can match only at the very start, so this is a
            // prefix test: stroke:begin passes, and events of other kinds are left out.
            if (event.rfind("stroke:", 0) == 0) receiver.engine->applyCollabStroke(event, payload);
        }
        // Cleared so that a second forward does not replay the first stroke, and so that front()
        // is then the begin event of the next one.
        sender.events.clear();
        receiver.scheduler.drain();
    }
    // The sender draws on the background with a round brush both participants know as b-1.
    void useSessionBrush() {
        const auto definition = brush::OrderedJson::parse(R"({"name":"Round","spacing":10})");
        sender.engine->setActiveLayer("layer-1");
        sender.engine->setTool("brush");
        sender.engine->setBrushSize(16);
        sender.engine->setBrushId("b-1");
        sender.engine->setBrush(definition);
        // The receiver needs the definition registered under the id that the stroke will carry;
        // with an unknown id the stroke is followed but draws nothing.
        receiver.engine->setCollabBrush("b-1", brush::normalizeBrushDefinition(definition),
                                        nullptr);
    }
    const raster::Surface& layer(EngineHarness& h, const std::string& id) {
        return *h.engine->findLayer(id)->canvas;
    }

    EngineHarness sender;
    EngineHarness receiver;
};

TEST(RemoteStrokes, AStrokeAppliedFromItsEventsGivesTheSendersPixels) {
    struct Case {
        const char* name;
        const char* tool;
        double hardness;
        double opacity;
        bool onRasterLayer;
    };
    const std::vector<Case> cases{
        {"hard pen", "pen", 100, 1, false},           {"soft pen", "pen", 30, 1, false},
        {"half-opaque pen", "pen", 100, 0.5, true},   {"pencil", "pencil", 80, 1, false},
        {"eraser on paper", "eraser", 100, 1, false}, {"eraser on a layer", "eraser", 100, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pair pair;
        const std::string raster = pair.sender.engine->layers()[1].id;
        if (c.onRasterLayer) {
            for (EngineHarness* h : {&pair.sender, &pair.receiver}) {
                raster::Surface& s = *EngineInternals::mutableLayer(*h->engine, raster)->canvas;
                for (int y = 20; y < 40; ++y) {
                    // The band in rows 20 to 39 gives the eraser something to remove and the
                    // half-opaque pen something to mix with. It is painted on both sides because
                    // forward passes on stroke events and nothing else.
                    for (int x = 0; x < 96; ++x) s.set_pixel(x, y, {200, 40, 40, 255});
                }
                h->engine->syncLayer(raster);
            }
        } else {
            // addLayer leaves the new layer active, so the background has to be chosen here; the
            // raster case draws on what is already active.
            pair.sender.engine->setActiveLayer("layer-1");
        }
        pair.sender.engine->setTool(c.tool);
        pair.sender.engine->setHardness(c.hardness);
        pair.sender.engine->setOpacity(c.opacity);
        pair.sender.engine->setColorRgb({30, 60, 200});
        pair.drawOnSender({pt(12, 12), pt(30, 28), pt(50, 34), pt(80, 50)});
        const std::string id = c.onRasterLayer ? raster : "layer-1";
        // Taken after the setup, which may have left steps of its own; applying the remote stroke
        // must not add another.
        const std::size_t depth = pair.receiver.engine->history().depth();
        pair.forward();
        EXPECT_EQ(pair.layer(pair.receiver, id), pair.layer(pair.sender, id));
        EXPECT_EQ(pair.receiver.engine->history().depth(), depth);
        EXPECT_TRUE(pair.receiver.events.empty()) << "applied events are not sent on";
        // The layer could be right while its texture was not refreshed, so the texture's bytes are
        // checked separately.
        const auto texture =
            pair.receiver.compositor->texturePixels(pair.receiver.engine->findLayer(id)->handle);
        EXPECT_TRUE(std::equal(texture.begin(), texture.end(),
                               pair.layer(pair.receiver, id).bytes().begin()));
    }
}

// After every batch a stroke shows, on its layer and in its texture, what its points so far show
// when they arrive at once and are drawn whole; also while strokes under way take turns with the
// kept inks (three strokes, one tile each).
TEST(RemoteStrokes, EveryBatchGivesTheBytesOfTheWholeStrokeSoFar) {
    struct Case {
        const char* name;
        const char* tool;
        double size;
        double hardness;
        const char* pointerType;
        int strokes;
    };
    const Case cases[] = {
        {"hard pen", "pen", 12, 100, "mouse", 1},
        {"soft pen lifting off mid-stroke", "pen", 30, 20, "pen", 1},
        {"soft eraser on paper", "eraser", 24, 40, "mouse", 1},
        {"hard pencil", "pencil", 14, 100, "pen", 1},
        {"soft pencil", "pencil", 26, 30, "mouse", 1},
        {"two soft pens at once", "pen", 20, 50, "mouse", 2},
        {"three hard pencils at once", "pencil", 10, 100, "mouse", 3},
    };
    constexpr int kPoints = 40;
    // Point 0 travels in stroke:begin, so 39 points remain and make 13 batches of three, the last
    // one covering points 37 to 39.
    constexpr int kBatch = 3;
    const auto point = [](int stroke, int i) {
        const double t = i / double(kPoints - 1);
        // Points 20..23 are a pen lifting off at the lowest pressure before it presses again.
        const double pressure = i >= 20 && i < 24 ? 0.05 : 0.2 + 0.8 * std::fabs(std::sin(5 * t));
        // The path curves but its points stay inside their own 256-pixel square: x runs from about
        // 85 to 196 and y from about 19 to 170, with 256 added to x per stroke. Point 0 of stroke
        // 1 is thus at (376, 170).
        return nlohmann::json{{"x", 256 * stroke + 120 + 90 * std::sin(3.2 * t) - 30 * t},
                              {"y", 110 + 60 * std::cos(4.1 * t) - 40 * t},
                              {"pressure", pressure}};
    };
    const auto strokeId = [](int stroke) {
        constexpr const char* kIds[] = {"s0", "s1", "s2"};
        return kIds[stroke];
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto begin = [&](EngineHarness& h) {
            raster::Surface& paper = *EngineInternals::mutableLayer(*h.engine, "layer-1")->canvas;
            // With every third row coloured the layer under the strokes is not uniform, so
            // blending over or restoring the wrong rows changes the bytes.
            for (int y = 0; y < 256; y += 3) {
                for (int x = 0; x < paper.width(); ++x) paper.set_pixel(x, y, {90, 140, 30, 255});
            }
            h.engine->syncLayer("layer-1");
            for (int k = 0; k < c.strokes; ++k) {
                h.engine->applyCollabStroke("stroke:begin", {{"strokeId", strokeId(k)},
                                                             {"userId", "u2"},
                                                             {"layerId", "layer-1"},
                                                             {"tool", c.tool},
                                                             {"color", {200, 40, 120}},
                                                             {"brushSize", c.size},
                                                             {"opacity", 0.8},
                                                             {"hardness", c.hardness},
                                                             {"pointerType", c.pointerType},
                                                             {"point", point(k, 0)}});
            }
        };
        const auto send = [&](EngineHarness& h, int stroke, int from, int to) {
            nlohmann::json points = nlohmann::json::array();
            for (int i = from; i < to; ++i) points.push_back(point(stroke, i));
            h.engine->applyCollabStroke("stroke:points",
                                        {{"strokeId", strokeId(stroke)}, {"points", points}});
        };
        EngineHarness batched(256 * c.strokes, 256);
        begin(batched);
        for (int from = 1; from < kPoints; from += kBatch) {
            const int to = std::min(kPoints, from + kBatch);
            // One batch per stroke in turn, so with several strokes the engine has to switch
            // between them at each event.
            for (int k = 0; k < c.strokes; ++k) send(batched, k, from, to);
            // The reference is built from nothing for each batch and gets all points so far in one
            // event per stroke: points 1 to 3 at first, 1 to 39 at the end.
            EngineHarness whole(256 * c.strokes, 256);
            begin(whole);
            for (int k = 0; k < c.strokes; ++k) send(whole, k, 1, to);
            // Neither engine has been told to run a frame or been sent stroke:end here, so the
            // pixels must be complete as soon as applyCollabStroke returns, with the strokes still
            // open.
            const raster::Surface& layer = *batched.engine->findLayer("layer-1")->canvas;
            EXPECT_EQ(layer, *whole.engine->findLayer("layer-1")->canvas) << to << " points";
            const auto texture =
                batched.compositor->texturePixels(batched.engine->findLayer("layer-1")->handle);
            EXPECT_TRUE(std::equal(texture.begin(), texture.end(), layer.bytes().begin(),
                                   layer.bytes().end()))
                << to << " points";
        }
    }
}

// The two strokes overlap in time: the local one is begun on the added layer, the remote one
// arrives whole on the background, and only then is the local one continued and ended. They are on
// different layers, so each result can be checked alone.
TEST(RemoteStrokes, ALocalStrokeInProgressIsLeftAlone) {
    Pair pair;
    const std::string raster = pair.receiver.engine->layers()[1].id;
    pair.receiver.engine->setTool("pen");
    pair.receiver.engine->setActiveLayer(raster);
    const std::size_t depth = pair.receiver.engine->history().depth();
    pair.receiver.engine->beginStroke(pt(10, 50), "mouse");
    pair.receiver.scheduler.runFrame();

    pair.sender.engine->setTool("pen");
    pair.sender.engine->setActiveLayer("layer-1");
    pair.drawOnSender({pt(20, 10), pt(70, 20)});
    // forward also drains the receiver's scheduler, and that must not finish the open local stroke
    // either.
    pair.forward();
    EXPECT_TRUE(pair.receiver.engine->isDrawing());

    const brush::StrokePoint more = pt(60, 55);
    pair.receiver.engine->addStrokePoints({&more, 1});
    pair.receiver.engine->endStroke();
    pair.receiver.scheduler.drain();
    EXPECT_EQ(pair.layer(pair.receiver, "layer-1"), pair.layer(pair.sender, "layer-1"));
    EXPECT_EQ(pair.receiver.engine->history().depth(), depth + 1) << "only the local stroke";
    // Halfway from (10, 50) to (60, 55) the local path is at (35, 52.5), so this pixel shows that
    // the points added after the remote stroke were drawn.
    EXPECT_NE(pair.receiver.pixel(raster, 35, 52).a, 0);
    pair.receiver.engine->undo();
    EXPECT_EQ(pair.layer(pair.receiver, "layer-1"), pair.layer(pair.sender, "layer-1"))
        << "undo takes back only the local stroke";
}

TEST(RemoteStrokes, CancelRestoresTheLayerAndEndKeepsTheDiff) {
    Pair pair;
    const raster::Surface before = pair.layer(pair.receiver, "layer-1");
    const std::size_t depth = pair.receiver.engine->history().depth();
    pair.sender.engine->setTool("pen");
    pair.sender.engine->setActiveLayer("layer-1");
    pair.sender.engine->beginStroke(pt(10, 10), "mouse");
    const brush::StrokePoint next = pt(60, 40);
    pair.sender.engine->addStrokePoints({&next, 1});
    pair.sender.engine->cancelStroke();
    pair.forward();
    EXPECT_EQ(pair.layer(pair.receiver, "layer-1"), before);
    EXPECT_EQ(pair.receiver.engine->history().depth(), depth);

    pair.drawOnSender({pt(10, 10), pt(60, 40)});
    // Read before forward, which clears the events. The first event is the begin of this stroke,
    // since those of the cancelled one were already forwarded.
    const std::string strokeId = pair.sender.events.front().second["strokeId"];
    pair.forward();
    const CompletedCollabStroke* done = pair.receiver.engine->completedCollabStroke(strokeId);
    ASSERT_NE(done, nullptr);
    EXPECT_EQ(done->layerId, "layer-1");
    EXPECT_FALSE(done->diff.tiles.empty());
}

TEST(RemoteStrokes, ABrushStrokeDrawsWithTheSessionsBrush) {
    Pair pair;
    pair.useSessionBrush();
    const raster::Surface before = pair.layer(pair.receiver, "layer-1");
    pair.drawOnSender({pt(10, 10), pt(40, 30), pt(80, 20)});
    EXPECT_EQ(pair.sender.events.front().second["brushId"], "b-1");
    pair.forward();
    const raster::Surface& after = pair.layer(pair.receiver, "layer-1");
    EXPECT_NE(after, before);
    // (40, 30) is a point of the stroke, while (40, 60) lies 30 pixels below it, out of reach of a
    // brush of size 16.
    EXPECT_NE(after.pixel(40, 30), before.pixel(40, 30));
    EXPECT_EQ(after.pixel(40, 60), before.pixel(40, 60));
}

TEST(RemoteStrokes, ABrushTapLeavesItsDabOnTheReceiver) {
    Pair pair;
    pair.useSessionBrush();
    const raster::Surface before = pair.layer(pair.receiver, "layer-1");
    pair.drawOnSender({pt(40, 20)});
    // Without this check the comparison below would also pass if the tap had drawn on neither
    // side. The receiver's earlier pixels can stand for the sender's too, as both start alike.
    ASSERT_NE(pair.layer(pair.sender, "layer-1").pixel(40, 20), before.pixel(40, 20));
    pair.forward();
    EXPECT_EQ(pair.layer(pair.receiver, "layer-1").pixel(40, 20),
              pair.layer(pair.sender, "layer-1").pixel(40, 20));
}

TEST(RemoteStrokes, EventsThatCannotApplyAreIgnored) {
    const nlohmann::json point = {{"x", 20}, {"y", 20}, {"pressure", 1}};
    // Builds a complete begin payload and replaces whole top-level members by those in changes, so
    // a case spells out only what sets it apart.
    const auto begin = [&point](nlohmann::json changes) {
        nlohmann::json p = {{"strokeId", "s1"}, {"userId", "u2"},     {"layerId", "layer-1"},
                            {"tool", "pen"},    {"color", {0, 0, 0}}, {"brushSize", 12},
                            {"opacity", 1},     {"hardness", 100},    {"pointerType", "mouse"},
                            {"point", point}};
        p.update(changes);
        return p;
    };
    struct Case {
        const char* name;
        nlohmann::json payload;
        bool recorded;  // a stroke that is followed but draws nothing
    };
    const std::vector<Case> cases{
        {"own user id", begin({{"userId", "me"}}), false},
        {"unknown layer", begin({{"layerId", "layer-x"}}), false},
        {"unknown tool", begin({{"tool", "fill"}}), false},
        {"brush not known here", begin({{"tool", "brush"}, {"brushId", "b-1"}}), true},
        {"point without numbers", begin({{"point", {{"x", "20"}, {"y", 20}}}}), false},
        {"colour of two channels", begin({{"color", {0, 0}}}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineHarness h(64, 48);
        h.engine->setCollabUserId("me");
        const raster::Surface before = *h.engine->findLayer("layer-1")->canvas;
        h.engine->applyCollabStroke("stroke:begin", c.payload);
        // These follow-ups come from u2 in every case and name s1 even where the begin was
        // refused, so they also check that points and an end without a begun stroke do nothing.
        h.engine->applyCollabStroke(
            "stroke:points",
            {{"strokeId", "s1"}, {"userId", "u2"}, {"points", nlohmann::json::array({point})}});
        h.engine->applyCollabStroke("stroke:end", {{"strokeId", "s1"}, {"userId", "u2"}});
        h.scheduler.drain();
        EXPECT_EQ(*h.engine->findLayer("layer-1")->canvas, before);
        EXPECT_EQ(h.engine->completedCollabStroke("s1") != nullptr, c.recorded);
    }
}

TEST(RemoteStrokes, HostileSizesAndPointsStayBounded) {
    EngineHarness h(64, 48);
    nlohmann::json points = nlohmann::json::array();
    // These coordinates are huge but still numbers, so a check of the type alone would let them
    // through; the point added last, whose x is text, is the one such a check would stop.
    for (int i = 0; i < 30000; ++i) points.push_back({{"x", i % 64}, {"y", 1e300}});
    points.push_back({{"x", "a"}, {"y", 3}});
    h.engine->applyCollabStroke("stroke:begin", {{"strokeId", "s1"},
                                                 {"userId", "u2"},
                                                 {"layerId", "layer-1"},
                                                 {"tool", "pen"},
                                                 {"color", {0, 0, 0}},
                                                 {"brushSize", 1e12},
                                                 {"opacity", 250},
                                                 {"hardness", 100},
                                                 {"point", {{"x", 5}, {"y", 5}}}});
    h.engine->applyCollabStroke("stroke:points",
                                {{"strokeId", "s1"}, {"userId", "u2"}, {"points", points}});
    h.engine->applyCollabStroke("stroke:end", {{"strokeId", "s1"}, {"userId", "u2"}});
    // The size is clamped, not refused: the whole small document is painted over.
    EXPECT_EQ(h.pixel("layer-1", 60, 40), (raster::Rgba8{0, 0, 0, 255}));
    ASSERT_NE(h.engine->completedCollabStroke("s1"), nullptr);
}

}  // namespace
}  // namespace quillmoth::engine::testing

namespace quillmoth::engine::testing {
namespace {

// Two receivers with their own random sources draw a jitter brush's dabs alike only when the
// sender's seed travels with the stroke.
TEST(RemoteStrokes, AJitterBrushDrawsTheSameDabsOnEveryReceiverWithTheSendersSeed) {
    // The run without the seed is the control: if the dabs matched there too, they would not
    // depend on the random source and the first run would prove nothing.
    for (const bool sentSeed : {true, false}) {
        SCOPED_TRACE(sentSeed ? "with the seed" : "without it");
        Pair pair;
        const auto definition =
            brush::OrderedJson::parse(R"({"name":"Jitter","spacing":10,"jitter":80})");
        pair.sender.engine->setActiveLayer("layer-1");
        pair.sender.engine->setTool("brush");
        pair.sender.engine->setBrushSize(10);
        pair.sender.engine->setBrushId("b-1");
        pair.sender.engine->setBrush(definition);
        EngineHarness other(96, 64);
        // Set before any event arrives, so that without a seed this engine's jitter follows its
        // own random sequence.
        other.random = SeededRandomSource{7};
        other.engine->setCollabUserId("third");
        for (EngineHarness* h : {&pair.receiver, &other}) {
            h->engine->setCollabBrush("b-1", brush::normalizeBrushDefinition(definition), nullptr);
        }
        pair.drawOnSender({pt(10, 10), pt(40, 30), pt(80, 20)});
        // This is a reference into the recorded events, so erasing the seed takes it away from
        // both receivers, which are fed from the same list.
        auto& begin = pair.sender.events.front().second;
        ASSERT_TRUE(begin.contains("seed"));
        if (!sentSeed) begin.erase("seed");
        // Has to come before forward, which empties the list being read.
        for (const auto& [event, payload] : pair.sender.events) {
            other.engine->applyCollabStroke(event, payload);
        }
        pair.forward();
        const raster::Surface& mine = pair.layer(pair.receiver, "layer-1");
        const raster::Surface& theirs = *other.engine->findLayer("layer-1")->canvas;
        // Compare the dabs alone: the receivers' backgrounds differ by the fixture's line.
        bool same = true;
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 96; ++x) {
                if (y != 30 && mine.pixel(x, y) != theirs.pixel(x, y)) same = false;
            }
        }
        EXPECT_EQ(same, sentSeed);
    }
}

}  // namespace
}  // namespace quillmoth::engine::testing
