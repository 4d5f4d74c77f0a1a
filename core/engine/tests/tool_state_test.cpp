// The engine owns the editor's tool state: every change, its own included, is told to the page.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine_harness.hpp"

namespace quillmoth::engine {
namespace {

using testing::EngineHarness;

// One row of the setter table: the call to make, and a label that SCOPED_TRACE prints so a failure
// shows which row it came from.
struct Change {
    std::string name;
    std::function<void(SketchEngine&)> apply;
};

TEST(ToolState, EverySetterTellsThePage) {
    // Each row must set off a notice without help from another. Clearing the brush, for example,
    // runs on an engine where this test never set a brush id.
    const std::vector<Change> changes = {
        {"tool", [](SketchEngine& e) { e.setTool("eraser"); }},
        {"colour",
         [](SketchEngine& e) {
             e.setColorRgb({1, 2, 3});
         }},
        {"size", [](SketchEngine& e) { e.setBrushSize(30); }},
        {"opacity", [](SketchEngine& e) { e.setOpacity(0.5); }},
        {"hardness", [](SketchEngine& e) { e.setHardness(40); }},
        {"brush id", [](SketchEngine& e) { e.setBrushId("b-1"); }},
        {"tool modes", [](SketchEngine& e) { e.setToolModes({.cornerRadius = 9}); }},
        {"pen path", [](SketchEngine& e) { e.setPenPathMode(true); }},
        {"mirror", [](SketchEngine& e) { e.setMirror("vertical", 10, 20); }},
        {"liquify mode", [](SketchEngine& e) { e.setLiquifyMode(true); }},
        {"liquify settings", [](SketchEngine& e) { e.setLiquifySettings({.size = 40}); }},
        {"brush cleared", [](SketchEngine& e) { e.clearBrush(); }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        // A new engine per row keeps state left by one setter from hiding or causing a notice in
        // the next.
        EngineHarness h(64, 48);
        int told = 0;
        // Registered once the engine is built, so the count holds only notices sent from here on.
        h.engine->setListener(EngineEvent::toolStateChanged, [&] { ++told; });
        change.apply(*h.engine);
        // At least one notice is required, not exactly one, so a setter may tell the page more
        // than once.
        EXPECT_GE(told, 1);
    }
}

TEST(ToolState, AShapeMadeWithTheRememberedRadiusHandsOverToSelectAndSaysSo) {
    EngineHarness h(120, 90);
    h.engine->addLayer();
    h.engine->setTool("shape");
    h.engine->setToolModes({.shapeType = "rect", .cornerRadius = 12});
    std::vector<std::string> toolsTold;
    // Registered after setTool and setToolModes, so their own notices stay out of the list. Each
    // entry is the tool as the engine reports it at the moment of the notice.
    h.engine->setListener(EngineEvent::toolStateChanged,
                          [&] { toolsTold.push_back(h.engine->tool()); });
    const auto at = [](double x, double y, int buttons) {
        PointerInput input;
        input.x = x;
        input.y = y;
        input.buttons = buttons;
        return input;
    };
    // Press, drag and release make the shape. The release carries buttons 0, because no button is
    // held by then.
    h.engine->pointerDown(at(10, 10, 1));
    h.engine->pointerMove(at(80, 60, 1));
    h.engine->pointerUp(at(80, 60, 0));
    const LayerRecord* layer = h.engine->activeLayer();
    // The null test comes first so that isShape is read only from a real layer, and ASSERT stops
    // the test before the next line dereferences it.
    ASSERT_TRUE(layer != nullptr && layer->isShape);
    EXPECT_EQ(layer->shape->cornerRadius, 12);
    // Comparing the whole list proves that the handover is told exactly once, and that tool()
    // already returns the new tool when the listener runs.
    EXPECT_EQ(toolsTold, std::vector<std::string>{"select"});
}

}  // namespace
}  // namespace quillmoth::engine
