/*
 * Drives an engine through scripts holding one JSON operation per line, then checks the layers,
 * selection and tool state that result. The lines build on one another: a commit, paste or double
 * click acts on what earlier lines selected, copied or drew, so their order matters. Operations
 * with missing or mistyped members must end in std::runtime_error.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "quillmoth/engine/replay.hpp"
#include "quillmoth/engine/sketch_engine.hpp"

namespace quillmoth::engine {
namespace {

TEST(ToolReplay, ShapesTextAndSelectionsRunFromAScript) {
    ReplaySession session(64, 48);
    // clang-format off
    session.run(R"js({"op":"createShapeLayer","shape":{"type":"ellipse","x1":5,"y1":5,"x2":25,"y2":25,"color":"rgb(0,0,255)","lineWidth":3}}
{"op":"commitShapeSelection"}
{"op":"createTextLayer","x":10,"y":40,"bold":true}
{"op":"setActiveLayer","layerId":"layer-1"}
{"op":"createMarquee","x1":0,"y1":0,"x2":20,"y2":20,"lassoPoints":[{"x":0,"y":0},{"x":20,"y":0},{"x":0,"y":20}]}
{"op":"updateMarquee","x1":10,"x2":30,"rotation":45}
{"op":"mirrorSelection","axis":"horizontal"}
{"op":"activateDrawingSelection"}
)js");
    // clang-format on
    SketchEngine& e = session.engine();
    // The session starts with one layer, which the script addresses as layer-1, so the ellipse and
    // the text sit at index 1 and 2.
    ASSERT_EQ(e.layers().size(), 3U);
    EXPECT_EQ(e.layers()[1].name, "Ellipse");
    EXPECT_EQ(e.layers()[2].name, "Text");
    EXPECT_TRUE(e.layers()[2].text->bold);
    ASSERT_TRUE(e.drawingSelection().has_value());
    // The rotation from updateMarquee is still 45 after the mirror and the activation, and the
    // lasso keeps its three points.
    EXPECT_EQ(e.drawingSelection()->rotation, 45);
    EXPECT_EQ(e.drawingSelection()->lassoPoints.size(), 3U);

    EXPECT_THROW(session.run(R"({"op":"createShapeLayer","shape":3})"), std::runtime_error);
    // The array itself is well formed here; it is the element, a number instead of a point, that
    // has to be refused.
    EXPECT_THROW(
        session.run(R"({"op":"createMarquee","x1":0,"y1":0,"x2":5,"y2":5,"lassoPoints":[1]})"),
        std::runtime_error);
}

TEST(ToolReplay, APointerSequenceReplaysWithItsModes) {
    ReplaySession session(120, 90);
    // clang-format off
    session.run(R"js({"op":"setTool","tool":"shape","brushSize":3}
{"op":"setToolModes","shapeType":"diamond","cornerRadius":2}
{"op":"pointerDown","x":10,"y":10}
{"op":"pointerMove","x":50,"y":40}
{"op":"pointerUp","x":50,"y":40,"buttons":0}
{"op":"copySelection"}
{"op":"pasteSelection","x":90,"y":60}
{"op":"setPenPathMode","on":true}
{"op":"pointerDown","x":5,"y":80}
{"op":"pointerUp","x":5,"y":80,"buttons":0}
{"op":"pointerDown","x":40,"y":85}
{"op":"pointerUp","x":40,"y":85,"buttons":0}
{"op":"penPathDoubleClick"}
{"op":"setToolModes","selectionMode":"lasso","bold":true,"italic":false}
)js");
    // clang-format on
    const SketchEngine& e = session.engine();
    // These are the starting layer, the drawn diamond, its pasted copy and the pen path.
    ASSERT_EQ(e.layers().size(), 4U);
    EXPECT_EQ(e.layers()[1].name, "Diamond");
    EXPECT_EQ(e.layers()[1].shape->cornerRadius, 2);
    // The paste position is the centre of the copy. The diamond runs from x 10 to 50, so half its
    // width is 20, and 90 - 20 = 70.
    EXPECT_EQ(e.layers()[2].shape->x1, 70);
    EXPECT_EQ(e.layers()[3].name, "Path");
    // The script never sets this tool itself; the engine switches to it after drawing.
    EXPECT_EQ(e.tool(), "select");
    EXPECT_EQ(e.toolModes().selectionMode, "lasso");
    EXPECT_TRUE(e.toolModes().textBold);
    // A missing y is an error, not a default of 0, and the next line shows that the number 1 does
    // not pass for a boolean.
    EXPECT_THROW(session.run(R"({"op":"pasteSelection","x":1})"), std::runtime_error);
    EXPECT_THROW(session.run(R"({"op":"setPenPathMode","on":1})"), std::runtime_error);
}

}  // namespace
}  // namespace quillmoth::engine
