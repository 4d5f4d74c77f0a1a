/*
 * Checks how an engine in a live session applies what other participants send: text, shape, layer,
 * history and clear events. The tests feed JSON payloads to the engine, often through a Receiver,
 * and compare the serialized stack, the layer ids or single pixels with what is expected. They
 * also watch the dirty count, the undo depth and the outgoing events, because a remote change must
 * not enter local history or be sent back. Session joins a second engine to a Receiver and carries
 * its recorded events across, so that both ends can be compared.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../src/engine_internals.hpp"
#include "engine_harness.hpp"
#include "quillmoth/engine/content_format.hpp"
#include "quillmoth/engine/strokes/remote_strokes.hpp"

namespace quillmoth::engine::testing {
namespace {

using Json = nlohmann::json;

// A receiver in a session as user "me", counting the callbacks remote events may call.
struct Receiver : EngineHarness {
    Receiver() : EngineHarness(96, 64) {
        // Gives the engine the id "me" and records in events whatever it broadcasts, so a test can
        // show that a remote change is not echoed.
        startSession();
        engine->setListener(EngineEvent::dirty, [this] { ++dirty; });
        engine->setListener(EngineEvent::historyChanged, [this] { ++historyChanges; });
    }
    void text(const std::string& event, Json payload) {
        engine->applyCollabText(event, withSender(std::move(payload)));
    }
    void shape(const std::string& event, Json payload) {
        engine->applyCollabShape(event, withSender(std::move(payload)));
    }
    void layer(const std::string& event, Json payload) {
        engine->applyCollabLayer(event, withSender(std::move(payload)));
    }
    void history(const std::string& event, Json payload) {
        engine->applyCollabHistory(event, withSender(std::move(payload)));
    }
    // Names "peer" as the sender unless the payload already has a userId; a test that wants an
    // event to look like the receiver's own sets "me" beforehand. Anything but an object passes
    // through unchanged, because a key cannot be set on a JSON array.
    static Json withSender(Json payload) {
        if (payload.is_object() && !payload.contains("userId")) payload["userId"] = "peer";
        return payload;
    }
    // Every layer's description and pixels: equal stacks give equal texts.
    std::string stack() const { return serializeLayers(engine->layers()); }

    int dirty = 0;
    int historyChanges = 0;
};

// The content doubles as the layer name, so an upsert with new content has to rename the layer
// too. The null font id must arrive as an empty optional, not as an error.
Json textPayload(const std::string& id, const std::string& content) {
    return {{"layerId", id},
            {"content", content},
            {"x", 10},
            {"y", 20},
            {"fontSize", 24},
            {"color", "rgb(1,2,3)"},
            {"userFontId", nullptr},
            {"bold", false},
            {"italic", true},
            {"opacity", 80},
            {"layerName", content}};
}

// Only x2 varies: going from 40 to 60 is enough to tell a second upsert from the first.
Json shapePayload(const std::string& id, double x2) {
    return {{"layerId", id},
            {"shape",
             {{"type", "rect"},
              {"x1", 5},
              {"y1", 5},
              {"x2", x2},
              {"y2", 30},
              {"color", "rgb(200,0,0)"},
              {"lineWidth", 3}}},
            {"opacity", 100},
            {"layerName", "Rectangle"}};
}

TEST(CollabTextAndShapes, UpsertsCreateAtTheTopAndReplaceOnlyTheirOwnKind) {
    Receiver r;
    // A local raster layer comes first, so that the text upsert further down has the id of another
    // kind of layer to collide with.
    r.engine->addLayer();
    const std::string raster = r.engine->activeLayerId();
    const std::string active = r.engine->activeLayerId();
    // The local addLayer may have raised callbacks and events of its own. They are wiped here so
    // that the zeros checked at the end speak for the remote events alone.
    r.dirty = r.historyChanges = 0;
    r.events.clear();

    r.text("text:upsert", textPayload("layer-t", "Hello"));
    r.shape("shape:upsert", shapePayload("layer-s", 40));
    ASSERT_EQ(r.ids(), (std::vector<std::string>{"layer-1", raster, "layer-t", "layer-s"}));
    // A layer created by a peer does not take the selection away from the local user.
    EXPECT_EQ(r.engine->activeLayerId(), active);
    const LayerRecord& text = *r.engine->findLayer("layer-t");
    EXPECT_TRUE(text.isText);
    EXPECT_EQ(text.text->content, "Hello");
    EXPECT_TRUE(text.text->italic);
    EXPECT_FALSE(text.text->userFontId.has_value());
    EXPECT_EQ(text.opacity, 80);

    r.text("text:upsert", textPayload("layer-t", "Bye"));
    r.shape("shape:upsert", shapePayload("layer-s", 60));
    EXPECT_EQ(r.engine->findLayer("layer-t")->text->content, "Bye");
    EXPECT_EQ(r.engine->findLayer("layer-t")->name, "Bye");
    EXPECT_EQ(r.engine->findLayer("layer-s")->shape->x2, 60);
    // Still four layers: an upsert for a known id replaces the record where it is and adds no
    // second layer.
    EXPECT_EQ(r.ids().size(), 4U);

    // The same id on a layer of another kind: that layer is left alone.
    const std::string before = r.stack();
    r.text("text:upsert", textPayload(raster, "Over"));
    r.shape("shape:upsert", shapePayload("layer-t", 70));
    Json own = textPayload("layer-mine", "Mine");
    // withSender keeps this id, so the engine sees its own event coming back and must drop it;
    // layer-mine never appears.
    own["userId"] = "me";
    r.text("text:upsert", own);
    EXPECT_EQ(r.stack(), before);

    r.text("text:delete", {{"layerId", "layer-t"}});
    r.shape("shape:delete", {{"layerId", "layer-s"}});
    EXPECT_EQ(r.ids(), (std::vector<std::string>{"layer-1", raster}));
    // Creating, replacing and deleting text and shape layers leaves the dirty callback silent,
    // unlike the pictures tested further down.
    EXPECT_EQ(r.dirty, 0);
    EXPECT_EQ(r.historyChanges, 0);
    EXPECT_EQ(r.engine->history().depth(), 1U);  // the local addLayer only
    EXPECT_TRUE(r.events.empty());
}

// Wraps the number 1 in the given number of arrays, so deepArray(2) is [[1]].
Json deepArray(int levels) {
    Json value = 1;
    for (int i = 0; i < levels; ++i) value = Json::array({value});
    return value;
}

TEST(CollabTextAndShapes, HostileRecordsChangeNothing) {
    // JSON text has no notation for infinity, but a Json value built in memory can hold it. The
    // event therefore reaches the engine's own range check without a parser in between.
    const double inf = std::numeric_limits<double>::infinity();
    // Spoils one field of a record that is valid otherwise, so a rejection can only come from that
    // field. The layer id is new to the receiver, so a record accepted by mistake would show up as
    // an extra layer.
    auto text = [](const char* key, Json value) {
        Json p = textPayload("layer-t", "x");
        p[key] = std::move(value);
        return p;
    };
    // Does the same inside the nested shape object; the fields around it stay valid.
    auto shape = [](const char* key, Json value) {
        Json p = shapePayload("layer-s", 40);
        p["shape"][key] = std::move(value);
        return p;
    };
    // Each anchor is well formed by itself, so it is their number that has to be refused.
    Json manyAnchors = Json::array();
    for (int i = 0; i < 5000; ++i) manyAnchors.push_back({{"x", 0.5}, {"y", 0.5}});
    const std::vector<std::pair<std::string, std::function<void(Receiver&)>>> cases{
        {"content not a string", [&](Receiver& r) { r.text("text:upsert", text("content", 5)); }},
        {"content too long",
         [&](Receiver& r) { r.text("text:upsert", text("content", std::string(200'000, 'a'))); }},
        {"infinite x", [&](Receiver& r) { r.text("text:upsert", text("x", inf)); }},
        {"huge font", [&](Receiver& r) { r.text("text:upsert", text("fontSize", 1e9)); }},
        {"zero font", [&](Receiver& r) { r.text("text:upsert", text("fontSize", 0)); }},
        {"bold a string", [&](Receiver& r) { r.text("text:upsert", text("bold", "yes")); }},
        {"font id a number", [&](Receiver& r) { r.text("text:upsert", text("userFontId", 3)); }},
        {"opacity a string", [&](Receiver& r) { r.text("text:upsert", text("opacity", "80")); }},
        {"name nested deep",
         [&](Receiver& r) { r.text("text:upsert", text("layerName", deepArray(60))); }},
        {"layer id empty", [&](Receiver& r) { r.text("text:upsert", text("layerId", "")); }},
        {"layer id huge",
         [&](Receiver& r) { r.text("text:upsert", text("layerId", std::string(5000, 'l'))); }},
        {"shape missing",
         [&](Receiver& r) {
             r.shape("shape:upsert", {{"layerId", "layer-s"}});
         }},
        {"shape not an object",
         [&](Receiver& r) {
             r.shape("shape:upsert", {{"layerId", "layer-s"}, {"shape", "rect"}});
         }},
        {"shape corner far", [&](Receiver& r) { r.shape("shape:upsert", shape("x2", 1e300)); }},
        {"shape line width", [&](Receiver& r) { r.shape("shape:upsert", shape("lineWidth", -1)); }},
        {"shape anchors",
         [&](Receiver& r) { r.shape("shape:upsert", shape("anchors", manyAnchors)); }},
        {"shape type missing",
         [&](Receiver& r) { r.shape("shape:upsert", shape("type", nullptr)); }},
        {"payload an array",
         [&](Receiver& r) { r.engine->applyCollabText("text:upsert", Json::array()); }},
        {"unknown event", [&](Receiver& r) { r.text("text:move", textPayload("layer-t", "x")); }},
    };
    // Each case gets a fresh receiver, so a record that slipped through could not hide or cause a
    // failure in a later case.
    for (const auto& [name, apply] : cases) {
        SCOPED_TRACE(name);
        Receiver r;
        const std::string before = r.stack();
        apply(r);
        // Comparing the whole stack also catches a half-applied record, such as a layer created
        // before its bad field was noticed.
        EXPECT_EQ(r.stack(), before);
    }
}

// A reorder must name each layer exactly once: with three layers in the stack, a list of two, a
// list with an unknown id and a list repeating layer-b all change nothing. An index outside the
// stack is clamped instead of refused: 99 puts layer-n on top and -5 puts layer-m at the bottom.
TEST(CollabLayers, StackEventsFollowTheirRules) {
    struct Case {
        const char* name;
        // Applied in order to one receiver, so a later event sees what the earlier ones left.
        // Deleting layer-a leaves layer-1 and layer-b; its undo with index 9 is clamped to the
        // top, giving layer-1, layer-b, layer-a. The second undo, with index 0, finds the layer
        // back in place and moves nothing.
        std::vector<std::pair<std::string, Json>> events;
        // Expected ids from the bottom of the stack to the top.
        std::vector<std::string> ids;
    };
    // The receiver starts with layer-1 (background), layer-a, layer-b.
    const std::vector<Case> cases{
        {"add at an index",
         {{"layer:add",
           {{"layerId", "layer-n"},
            {"name", "N"},
            {"visible", true},
            {"opacity", 50},
            {"index", 1}}}},
         {"layer-1", "layer-n", "layer-a", "layer-b"}},
        {"add clamps the index",
         {{"layer:add", {{"layerId", "layer-n"}, {"index", 99}}},
          {"layer:add", {{"layerId", "layer-m"}, {"index", -5}}}},
         {"layer-m", "layer-1", "layer-a", "layer-b", "layer-n"}},
        {"add of an existing id",
         {{"layer:add", {{"layerId", "layer-a"}, {"index", 0}}}},
         {"layer-1", "layer-a", "layer-b"}},
        {"add with a mistyped field",
         {{"layer:add", {{"layerId", "layer-n"}, {"visible", "no"}}}},
         {"layer-1", "layer-a", "layer-b"}},
        {"reorder complete",
         {{"layer:reorder", {{"order", {"layer-b", "layer-1", "layer-a"}}}}},
         {"layer-b", "layer-1", "layer-a"}},
        {"reorder omitting one",
         {{"layer:reorder", {{"order", {"layer-b", "layer-1"}}}}},
         {"layer-1", "layer-a", "layer-b"}},
        {"reorder naming an unknown id",
         {{"layer:reorder", {{"order", {"layer-b", "layer-1", "layer-x"}}}}},
         {"layer-1", "layer-a", "layer-b"}},
        {"reorder repeating an id",
         {{"layer:reorder", {{"order", {"layer-b", "layer-b", "layer-a"}}}}},
         {"layer-1", "layer-a", "layer-b"}},
        {"reorder of numbers",
         {{"layer:reorder", {{"order", {1, 2, 3}}}}},
         {"layer-1", "layer-a", "layer-b"}},
        {"delete may remove the background",
         {{"layer:delete", {{"layerId", "layer-1"}}}},
         {"layer-a", "layer-b"}},
        {"delete never the only layer",
         {{"layer:delete", {{"layerId", "layer-a"}}},
          {"layer:delete", {{"layerId", "layer-b"}}},
          {"layer:delete", {{"layerId", "layer-1"}}}},
         {"layer-1"}},
        {"delete then its undo at the remembered index",
         {{"layer:delete", {{"layerId", "layer-a"}}},
          {"layer:delete:undo", {{"layerId", "layer-a"}}}},
         {"layer-1", "layer-a", "layer-b"}},
        {"delete undo at the given index, once",
         {{"layer:delete", {{"layerId", "layer-a"}}},
          {"layer:delete:undo", {{"layerId", "layer-a"}, {"index", 9}}},
          {"layer:delete:undo", {{"layerId", "layer-a"}, {"index", 0}}}},
         {"layer-1", "layer-b", "layer-a"}},
        {"delete undo of an id never deleted",
         {{"layer:delete:undo", {{"layerId", "layer-z"}}}},
         {"layer-1", "layer-a", "layer-b"}},
        {"delete redo", {{"layer:delete:redo", {{"layerId", "layer-b"}}}}, {"layer-1", "layer-a"}},
        {"restore",
         {{"layer:restore",
           {{"layerId", "layer-r"},
            {"name", "R"},
            {"index", 1},
            {"isText", true},
            {"text", textPayload("", "T")}}}},
         {"layer-1", "layer-r", "layer-a", "layer-b"}},
        {"restore of an existing id",
         {{"layer:restore", {{"layerId", "layer-a"}, {"index", 0}}}},
         {"layer-1", "layer-a", "layer-b"}},
        {"restore of a text without its record",
         {{"layer:restore", {{"layerId", "layer-r"}, {"isText", true}}}},
         {"layer-1", "layer-a", "layer-b"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Receiver r;
        // Index 9 is beyond the top both times, so each layer lands above the previous one.
        for (const char* id : {"layer-a", "layer-b"})
            r.layer("layer:add", {{"layerId", id}, {"index", 9}});
        for (const auto& [event, payload] : c.events) {
            // The trailing colon matters: layer:delete:undo and layer:delete:redo go to the
            // history entry point, while a plain layer:delete does not match and stays with the
            // layer events.
            if (event.rfind("layer:delete:", 0) == 0) {
                r.history(event, payload);
            } else {
                r.layer(event, payload);
            }
        }
        EXPECT_EQ(r.ids(), c.ids);
        // Whatever was deleted, the background included, the active id must still name a layer in
        // the stack; code that looks up the active layer depends on it.
        EXPECT_FALSE(r.engine->activeLayerId().empty());
        EXPECT_NE(r.engine->findLayer(r.engine->activeLayerId()), nullptr);
        EXPECT_EQ(r.dirty, 0);
        // Remote stack changes are not the local user's to undo, so they leave no history entry
        // here.
        EXPECT_EQ(r.engine->history().depth(), 0U);
        EXPECT_TRUE(r.events.empty());
    }
}

TEST(CollabLayers, UpdateSetsOnlyTheFieldsCarried) {
    Receiver r;
    r.layer("layer:add", {{"layerId", "layer-a"}, {"name", "A"}, {"opacity", 40}});
    r.layer("layer:update", {{"layerId", "layer-a"}, {"visible", false}});
    r.layer("layer:update", {{"layerId", "layer-a"}, {"name", "Renamed"}});
    // An update is taken whole or not at all: the name is a number, so the valid opacity beside it
    // is dropped too and stays at 40.
    r.layer("layer:update", {{"layerId", "layer-a"}, {"opacity", 7}, {"name", 5}});
    const LayerRecord& a = *r.engine->findLayer("layer-a");
    EXPECT_FALSE(a.visible);
    EXPECT_EQ(a.name, "Renamed");
    EXPECT_EQ(a.opacity, 40);
    EXPECT_EQ(r.dirty, 0);
}

TEST(CollabLayers, PicturesReplaceRasterLayersAndReportTheChange) {
    struct Case {
        const char* name;
        const char* event;
        std::string layerId;
        std::string dataUrl;
        // The colour expected at (12, 12) after the event, on the target layer or, for an unknown
        // id, on layer-a.
        raster::Rgba8 expected;
        int dirty;
    };
    // As large as the receiver's canvas, so the decoded picture covers the probed pixel.
    const std::string blue = solidPng(96, 64, {0, 0, 255, 255});
    const std::vector<Case> cases{
        {"pixels", "layer:pixels", "layer-a", blue, {0, 0, 255, 255}, 1},
        {"undo", "layer:undo", "layer-a", blue, {0, 0, 255, 255}, 1},
        {"redo", "layer:redo", "layer-a", blue, {0, 0, 255, 255}, 1},
        {"a picture that does not decode",
         "layer:pixels",
         "layer-a",
         "data:image/png;base64,iVBORw0KGgoAAAAN",
         {255, 0, 0, 255},
         1},
        {"a text layer", "layer:pixels", "layer-t", blue, {0, 0, 0, 0}, 0},
        {"an unknown layer", "layer:undo", "layer-z", blue, {255, 0, 0, 255}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Receiver r;
        r.layer("layer:add", {{"layerId", "layer-a"}});
        // Written straight into the canvas, past history and callbacks. The red pixel is the
        // witness: it turns blue if the picture was applied and stays red if the layer was left
        // alone.
        EngineInternals::mutableLayer(*r.engine, "layer-a")
            ->canvas->set_pixel(12, 12, {255, 0, 0, 255});
        // Empty content draws nothing, so the text layer is transparent at the probed pixel and
        // would show blue if a picture replaced it.
        r.text("text:upsert", textPayload("layer-t", ""));
        const Json payload{{"layerId", c.layerId}, {"pixelsDataUrl", c.dataUrl}};
        // Pixels arrive as a layer event, their undo and redo as history events; all three must
        // end in the same result.
        if (std::string(c.event) == "layer:pixels") {
            r.layer(c.event, payload);
        } else {
            r.history(c.event, payload);
        }
        // An unknown layer has no canvas to read, so the check falls back to layer-a, which must
        // still be red.
        const std::string target = c.layerId == "layer-z" ? "layer-a" : c.layerId;
        EXPECT_EQ(r.pixel(target, 12, 12), c.expected);
        // A picture that fails to decode keeps the old pixels but is still reported once. Events
        // refused because of their target report nothing.
        EXPECT_EQ(r.dirty, c.dirty);
        EXPECT_EQ(r.engine->history().depth(), 0U);
    }
}

// Holds every decode until the test answers it, as the page's decoder does.
struct HeldDecoder final : ImageDecoder {
    void decode(const std::string&, Done done) override { waiting.push_back(std::move(done)); }
    std::vector<Done> waiting;
};

TEST(CollabLayers, AnOlderPictureDecodedLaterDoesNotReplaceANewerOne) {
    // The ports are declared before the engine so that they outlive it, since locals are destroyed
    // in reverse order.
    ManualFrameScheduler scheduler;
    HeldDecoder decoder;
    SeededRandomSource random{1};
    SketchEngine engine(8, 8,
                        {std::make_unique<brush::CpuCompositor>(), scheduler, decoder, random});
    int applied = 0;
    // Fills an 8 × 8 picture with 255 and then sets the first byte of each four, the red one. The
    // red value alone tells the two pictures apart.
    const auto picture = [](std::uint8_t red) {
        DecodedImage image{8, 8, std::vector<std::uint8_t>(8 * 8 * 4, 255)};
        for (std::size_t i = 0; i < image.rgba.size(); i += 4) image.rgba[i] = red;
        return image;
    };
    // Both events name the same layer, so two decodes are under way for it at once. HeldDecoder
    // ignores the data URL; the test supplies the pictures itself.
    for (int i = 0; i < 2; ++i) {
        engine.applyCollabLayer("layer:pixels",
                                {{"userId", "peer"},
                                 {"layerId", "layer-1"},
                                 {"pixelsDataUrl", "data:image/webp;base64,AAAA"}},
                                [&applied] { ++applied; });
    }
    ASSERT_EQ(decoder.waiting.size(), 2U);
    // Nothing counts as applied while the decodes are pending: the callback waits for the
    // decoder's answer, not for the end of the call.
    EXPECT_EQ(applied, 0);
    // Answered in reverse: the newer request gets red 200 first, then the older one gets red 100.
    // Taking answers in the order they arrive would leave the layer at 100.
    decoder.waiting[1](picture(200));
    decoder.waiting[0](picture(100));
    // The callback runs for the outdated picture too, so a caller waiting on it is not left
    // hanging.
    EXPECT_EQ(applied, 2);
    EXPECT_EQ(engine.findLayer("layer-1")->canvas->pixel(3, 3).r, 200);
}

// A sender and a receiver of the same document, the receiver applying what the sender sends.
struct Session {
    Session() {
        sender.startSession();
        // startSession has just named the sender "me", which is also the receiver's id. Without
        // this second id the receiver would take each forwarded event for its own and ignore it.
        sender.engine->setCollabUserId("peer");
    }
    // Delivers the recorded events in the order they were sent, choosing the entry point by name.
    // The undo and redo of strokes and layers share a prefix with ordinary events, so they are
    // excluded by full name and fall through to the history branch, as do names that match no
    // prefix.
    void forward() {
        for (const auto& [event, payload] : sender.events) {
            if (event.rfind("stroke:", 0) == 0 && event != "stroke:undo" &&
                event != "stroke:redo") {
                receiver.engine->applyCollabStroke(event, payload);
            } else if (event.rfind("text:", 0) == 0) {
                receiver.engine->applyCollabText(event, payload);
            } else if (event.rfind("layer:", 0) == 0 && event != "layer:undo" &&
                       event != "layer:redo") {
                receiver.engine->applyCollabLayer(event, payload);
            } else {
                receiver.engine->applyCollabHistory(event, payload);
            }
        }
        // Cleared so that the next call carries only what the sender does after this one.
        sender.events.clear();
        // Runs the frames the receiver has waiting, so its pixels are settled before a test
        // compares stacks.
        receiver.scheduler.drain();
    }
    // Draws a horizontal pen line from x 10 to x 80 at the given height. The sender's frames are
    // drained before returning, so a following forward finds the stroke's events recorded.
    void stroke(double y) {
        sender.engine->setTool("pen");
        brush::StrokePoint start;
        start.x = 10;
        start.y = y;
        brush::StrokePoint end = start;
        end.x = 80;
        end.time = 10;
        sender.engine->beginStroke(start, "mouse");
        sender.engine->addStrokePoints({&end, 1});
        sender.engine->endStroke();
        sender.scheduler.drain();
    }
    // The same size as the receiver's canvas; otherwise the serialized pixels could not match.
    EngineHarness sender{96, 64};
    Receiver receiver;
};

TEST(CollabHistory, UndoAndRedoFollowTheSender) {
    Session s;
    s.sender.engine->addLayer();
    s.forward();
    s.stroke(20);
    s.forward();
    const std::string drawn = s.receiver.stack();
    EXPECT_EQ(drawn, serializeLayers(s.sender.engine->layers()));

    s.sender.engine->undo();
    s.forward();
    EXPECT_EQ(s.receiver.stack(), serializeLayers(s.sender.engine->layers()));
    // Guards against an undo that did nothing on either side, which the equality above would let
    // through.
    EXPECT_NE(s.receiver.stack(), drawn);
    s.sender.engine->redo();
    s.forward();
    EXPECT_EQ(s.receiver.stack(), drawn);

    // An undo of the layer's addition deletes it; its redo puts it back with its pixels.
    s.sender.engine->undo();
    // The first of the two undos takes the stroke back, the second the layer itself. The redos run
    // the other way: layer first, then stroke.
    s.sender.engine->undo();
    s.forward();
    EXPECT_EQ(s.receiver.stack(), serializeLayers(s.sender.engine->layers()));
    s.sender.engine->redo();
    s.sender.engine->redo();
    s.forward();
    EXPECT_EQ(s.receiver.stack(), drawn);
    // The receiver followed four undos and redos of someone else's work without gaining a step of
    // its own.
    EXPECT_EQ(s.receiver.engine->history().depth(), 0U);
}

TEST(CollabHistory, ClearAndItsUndoRestoreTheReceiversOwnLayers) {
    Receiver r;
    // This layer is the receiver's own work, and layer-peer below comes from outside; undoing the
    // clear has to bring back both.
    const std::string own = paintedLayer(r);
    r.engine->syncLayer(own);
    r.layer("layer:add", {{"layerId", "layer-peer"}});
    r.dirty = 0;
    r.events.clear();
    const std::string before = r.stack();
    // Kept as a number to compare with, because the local addLayer in paintedLayer has already
    // added to the history.
    const std::size_t depth = r.engine->history().depth();

    r.history("canvas:clear", Json::object());
    EXPECT_EQ(r.ids(), (std::vector<std::string>{"layer-1"}));
    EXPECT_TRUE(r.engine->remoteDocument().remoteClearCheckpoint.has_value());
    // Added after the clear and so not part of the checkpoint. Undoing the clear puts the saved
    // stack back as a whole, and this layer disappears with it.
    r.layer("layer:add", {{"layerId", "layer-after"}});

    r.history("canvas:undo-clear", Json::object());
    EXPECT_EQ(r.stack(), before);
    EXPECT_FALSE(r.engine->remoteDocument().remoteClearCheckpoint.has_value());
    // The checkpoint was used up by the first undo, so a second one finds nothing to restore.
    r.history("canvas:undo-clear", Json::object());
    EXPECT_EQ(r.stack(), before);
    // One report for the clear and one for the undo that took effect; the repeated undo stays
    // silent.
    EXPECT_EQ(r.dirty, 2);
    EXPECT_EQ(r.engine->history().depth(), depth);
    EXPECT_TRUE(r.events.empty());

    // A clear under the receiver's own id is an echo and must not empty the stack again.
    r.history("canvas:clear", {{"userId", "me"}});
    EXPECT_EQ(r.stack(), before);
}

TEST(CollabHistory, RemovedLayersAreKeptWithinTheirBound) {
    Receiver r;
    // Four more than the store may hold, so some of the removed layers have to be dropped.
    const std::size_t count = RemoteDeletedLayers::kMaxLayers + 4;
    for (std::size_t i = 0; i < count; ++i) {
        // Numbering starts at 2 because layer-1 is the engine's background; the last id is
        // therefore layer-(count + 1). The background also keeps each deletion from being refused
        // as that of the only layer.
        const std::string id = "layer-" + std::to_string(i + 2);
        r.layer("layer:add", {{"layerId", id}});
        r.layer("layer:delete", {{"layerId", id}});
    }
    EXPECT_EQ(r.engine->remoteDocument().remoteDeletedLayers.size(),
              RemoteDeletedLayers::kMaxLayers);
    // The first layer removed is among those dropped, so its undo has nothing to restore, while
    // the last one removed can still come back.
    r.history("layer:delete:undo", {{"layerId", "layer-2"}});
    EXPECT_EQ(r.engine->findLayer("layer-2"), nullptr);
    r.history("layer:delete:undo", {{"layerId", "layer-" + std::to_string(count + 1)}});
    EXPECT_NE(r.engine->findLayer("layer-" + std::to_string(count + 1)), nullptr);
}

}  // namespace
}  // namespace quillmoth::engine::testing
