/*
 * Registers the tool operations that a replay can run by name. Each entry pairs a name and a list
 * of argument names and types with a function that reads the JSON arguments and calls the engine.
 * addToolReplayOperations passes one ReplayAdd callback through four groups: shapes, text,
 * selections and pointer tools. Small readers turn optional or mistyped values into fallbacks,
 * while fields fetched with at() must be present. Results returned by the engine calls are
 * dropped, so a refused creation is not reported here. Order matters in a replay: the marquee
 * operations act on the marquee that an earlier step left.
 */
#include "quillmoth/engine/tools/replay_tools.hpp"

#include <stdexcept>

#include "quillmoth/engine/content_format.hpp"
#include "quillmoth/engine/sketch_engine.hpp"
#include "quillmoth/engine/tools/selection.hpp"

namespace quillmoth::engine {

namespace {

// A missing key and a value that is not a number both give the fallback, so the string "12" reads
// as the fallback and not as 12.
double number(const nlohmann::json& a, const char* key, double fallback = 0) {
    const auto it = a.find(key);
    return it != a.end() && it->is_number() ? it->get<double>() : fallback;
}

// Missing or non-string values come back as an empty string rather than an error.
std::string text(const nlohmann::json& a, const char* key) {
    const auto it = a.find(key);
    return it != a.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Keeps "no layer given" apart from an id, which text() could not do; the select operations pass
// that absence on to the engine.
std::optional<std::string> optionalId(const nlohmann::json& a) {
    const auto it = a.find("layerId");
    if (it == a.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

// No array gives nullopt, while an empty array gives an empty list; createMarquee treats both as a
// rectangle, as it does any list under three points.
std::optional<std::vector<raster::Point>> lasso(const nlohmann::json& a) {
    const auto it = a.find("lassoPoints");
    if (it == a.end() || !it->is_array()) return std::nullopt;
    std::vector<raster::Point> points;
    for (const auto& p : *it) {
        if (!p.is_object()) throw std::runtime_error("createMarquee: lasso points must be {x, y}");
        // A coordinate that is left out reads as 0, so {"x": 5} becomes (5, 0). Only an entry that
        // is not an object raises the error.
        points.push_back({number(p, "x"), number(p, "y")});
    }
    return points;
}

void addShapeOperations(const ReplayAdd& add) {
    const ReplayArgument layerId{"layerId", "string"};
    // The trailing false marks the argument as optional.
    const ReplayArgument optionalLayer{"layerId", "string", false};
    const std::vector<ReplayArgument> edit{
        layerId, {"partial", "object"}, {"recordNow", "boolean", false}};
    add("createShapeLayer", {{"shape", "object"}}, [](SketchEngine& e, const auto& a) {
        (void)e.createShapeLayer(shapeRecordFromJson(a.at("shape")));
    });
    add("createShapeLayers", {{"shapes", "array"}}, [](SketchEngine& e, const auto& a) {
        std::vector<ShapeRecord> shapes;
        // Every record is converted before the engine is called, so a conversion that throws
        // leaves no shapes made from the earlier ones.
        for (const auto& s : a.at("shapes")) shapes.push_back(shapeRecordFromJson(s));
        (void)e.createShapeLayers(shapes);
    });
    add("updateShape", edit, [](SketchEngine& e, const auto& a) {
        // recordNow defaults to false, the value a move drag passes, so a replayed drag stays one
        // gesture unless the arguments ask for a step of its own.
        e.updateShape(text(a, "layerId"), a.at("partial"), a.value("recordNow", false));
    });
    add("selectShape", {optionalLayer}, [](SketchEngine& e, const auto& a) {
        // The id needs its own variable: the string_view handed to the engine points into it and
        // must not outlive it.
        const auto id = optionalId(a);
        e.selectShape(id ? std::optional<std::string_view>(*id) : std::nullopt);
    });
    add("commitShapeSelection", {}, [](SketchEngine& e, const auto&) { e.commitShapeSelection(); });
}

void addTextOperations(const ReplayAdd& add) {
    const ReplayArgument layerId{"layerId", "string"};
    add("createTextLayer",
        {{"x", "number"},
         {"y", "number"},
         {"bold", "boolean", false},
         {"italic", "boolean", false}},
        [](SketchEngine& e, const auto& a) {
            (void)e.createTextLayer(number(a, "x"), number(a, "y"), a.value("bold", false),
                                    a.value("italic", false));
        });
    add("updateText", {layerId, {"partial", "object"}, {"recordNow", "boolean", false}},
        [](SketchEngine& e, const auto& a) {
            e.updateText(text(a, "layerId"), a.at("partial"), a.value("recordNow", false));
        });
    add("commitTextEdit", {layerId, {"content", "string"}}, [](SketchEngine& e, const auto& a) {
        e.commitTextEdit(text(a, "layerId"), text(a, "content"));
    });
    add("cancelTextEdit", {layerId, {"previousContent", "string"}},
        [](SketchEngine& e, const auto& a) {
            e.cancelTextEdit(text(a, "layerId"), text(a, "previousContent"));
        });
    add("selectText", {{"layerId", "string", false}}, [](SketchEngine& e, const auto& a) {
        // As in selectShape, the string is kept in a local because the engine receives only a view
        // of it. Without an id the engine gets nullopt.
        const auto id = optionalId(a);
        e.selectText(id ? std::optional<std::string_view>(*id) : std::nullopt);
    });
    add("commitTextSelection", {}, [](SketchEngine& e, const auto&) { e.commitTextSelection(); });
    add("rerasterizeCustomFontText", {},
        [](SketchEngine& e, const auto&) { e.rerasterizeCustomFontText(); });
}

void addSelectionOperations(const ReplayAdd& add) {
    // The corners may come in any order, because createMarquee sorts them. The box starts with
    // rotation 0; only updateMarquee can turn it.
    add("createMarquee",
        {{"x1", "number"},
         {"y1", "number"},
         {"x2", "number"},
         {"y2", "number"},
         {"lassoPoints", "array", false}},
        [](SketchEngine& e, const auto& a) {
            (void)createMarquee(
                e, {number(a, "x1"), number(a, "y1"), number(a, "x2"), number(a, "y2"), 0},
                lasso(a));
        });
    add("updateMarquee",
        {{"x1", "number", false},
         {"y1", "number", false},
         {"x2", "number", false},
         {"y2", "number", false},
         {"rotation", "number", false}},
        [](SketchEngine& e, const auto& a) {
            if (!e.marquee) return;
            const FloatingMarquee& m = *e.marquee;
            // Edges left out keep their current values: with a box of (10, 10) to (50, 40),
            // sending only x2 = 70 gives (10, 10) to (70, 40) at the same rotation.
            updateMarquee(e, {number(a, "x1", m.x1), number(a, "y1", m.y1), number(a, "x2", m.x2),
                              number(a, "y2", m.y2), number(a, "rotation", m.rotation)});
        });
    // Records the change so far and leaves the marquee floating, whereas commitMarquee records it
    // and then lets the marquee go.
    add("commitMarqueeTransform", {},
        [](SketchEngine& e, const auto&) { commitMarqueeTransform(e); });
    add("commitMarquee", {}, [](SketchEngine& e, const auto&) { commitMarquee(e); });
    add("deleteMarquee", {}, [](SketchEngine& e, const auto&) { deleteMarquee(e); });
    // Falls back to the selected shape when there is no marquee; mirrorMarquee does nothing in
    // that case.
    add("mirrorSelection", {{"axis", "string"}},
        [](SketchEngine& e, const auto& a) { mirrorSelection(e, text(a, "axis")); });
    add("mirrorMarquee", {{"axis", "string"}},
        [](SketchEngine& e, const auto& a) { mirrorMarquee(e, text(a, "axis")); });
    // Ends the marquee and keeps its outline as the drawing selection.
    add("activateDrawingSelection", {},
        [](SketchEngine& e, const auto&) { activateDrawingSelection(e); });
    add("clearDrawingSelection", {},
        [](SketchEngine& e, const auto&) { clearDrawingSelection(e); });
    add("clearSelectionState", {}, [](SketchEngine& e, const auto&) { clearSelectionState(e); });
}

// The modes a recorded pointer sequence depends on, the pen path's own keys and the clipboard.
void addPointerToolOperations(const ReplayAdd& add) {
    add("setToolModes",
        {{"selectionMode", "string", false},
         {"shapeType", "string", false},
         {"cornerRadius", "number", false},
         {"bold", "boolean", false},
         {"italic", "boolean", false}},
        [](SketchEngine& e, const auto& a) {
            ToolModes& m = e.toolModes;
            // Only modes that are named change. The two string modes test for the key first,
            // because text() would otherwise overwrite them with an empty string.
            if (a.contains("selectionMode")) m.selectionMode = text(a, "selectionMode");
            if (a.contains("shapeType")) m.shapeType = text(a, "shapeType");
            m.cornerRadius = number(a, "cornerRadius", m.cornerRadius);
            m.textBold = a.value("bold", m.textBold);
            m.textItalic = a.value("italic", m.textItalic);
        });
    add("setPenPathMode", {{"on", "boolean"}},
        [](SketchEngine& e, const auto& a) { e.setPenPathMode(a.value("on", false)); });
    add("finishPenPath", {}, [](SketchEngine& e, const auto&) { e.finishPenPath(); });
    add("penPathDoubleClick", {}, [](SketchEngine& e, const auto&) { e.penPathDoubleClick(); });
    add("copySelection", {}, [](SketchEngine& e, const auto&) { e.copySelection(); });
    add("pasteSelection", {{"x", "number"}, {"y", "number"}},
        [](SketchEngine& e, const auto& a) { e.pasteSelection(number(a, "x"), number(a, "y")); });
    add("duplicateSelection", {}, [](SketchEngine& e, const auto&) { e.duplicateSelection(); });
}

}  // namespace

void addToolReplayOperations(const ReplayAdd& add) {
    addShapeOperations(add);
    addTextOperations(add);
    addSelectionOperations(add);
    addPointerToolOperations(add);
}

}  // namespace quillmoth::engine
