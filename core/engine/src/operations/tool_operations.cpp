// Selections, shape and text layers, the pointer tools' modes, pen paths and the clipboard.
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "operation_families.hpp"
#include "quillmoth/engine/content_format.hpp"
#include "quillmoth/engine/sketch_engine.hpp"
#include "quillmoth/engine/tools/selection.hpp"

namespace quillmoth::engine::operations {

namespace {

// Lenient read: a missing key or a value that is not a number gives the fallback and never throws.
// updateMarquee and setToolModes use the fallback to keep the current value.
double number(const Json& a, const char* key, double fallback = 0) {
    const auto it = a.find(key);
    return it != a.end() && it->is_number() ? it->get<double>() : fallback;
}

// Lenient like number: a missing key or a value that is not a string gives an empty string.
// Callers that must tell absent from empty have to check for the key first.
std::string text(const Json& a, const char* key) {
    const auto it = a.find(key);
    return it != a.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// A missing, null or non-string layerId gives nullopt, which the select operations pass on to mean
// no layer.
std::optional<std::string_view> optionalId(const Json& a) {
    const auto it = a.find("layerId");
    if (it == a.end() || !it->is_string()) return std::nullopt;
    // get_ref yields a reference to the string inside the JSON, so the view stays valid as long as
    // the arguments do. Using get here would make a temporary copy and leave the view dangling.
    return it->get_ref<const std::string&>();
}

// No array means no lasso, and createMarquee gets nullopt beside the box. An empty array is
// different: it gives a list that is present but has no points.
std::optional<std::vector<raster::Point>> lasso(const Json& a) {
    const auto it = a.find("lassoPoints");
    if (it == a.end() || !it->is_array()) return std::nullopt;
    std::vector<raster::Point> points;
    for (const auto& p : *it) {
        // Only the shape of an item is checked. An object lacking x or y is accepted with 0 for
        // that coordinate, so {x: 5} becomes the point (5, 0).
        if (!p.is_object()) throw std::runtime_error("createMarquee: lasso points must be {x, y}");
        points.push_back({number(p, "x"), number(p, "y")});
    }
    return points;
}

// Registers creation, editing and selection of shape layers. The handlers convert JSON records
// with shapeRecordFromJson and drop the returned values of the create calls, so these operations
// report no layer id to their caller.
void addShapeOperations(OperationList& ops) {
    const std::vector<OperationArgument> edit{required("layerId", "string"),
                                              required("partial", "object"),
                                              withDefault("recordNow", "boolean", false)};
    ops.push_back({"createShapeLayer",
                   {required("shape", "object")},
                   "A layer drawn from a shape record at the top of the stack, as one step.",
                   act([](SketchEngine& e, const Json& a) {
                       (void)e.createShapeLayer(shapeRecordFromJson(a.at("shape")));
                   })});
    ops.push_back({"createShapeLayers",
                   {required("shapes", "array")},
                   "Several shape layers as one step.",
                   act([](SketchEngine& e, const Json& a) {
                       // All records are converted before the engine is called, so one that fails
                       // to convert throws before a layer has been made. This keeps the operation
                       // a single step or none at all.
                       std::vector<ShapeRecord> shapes;
                       for (const auto& s : a.at("shapes"))
                           shapes.push_back(shapeRecordFromJson(s));
                       (void)e.createShapeLayers(shapes);
                   })});
    ops.push_back({"updateShape", edit, "Merges fields into a shape record.",
                   act([](SketchEngine& e, const Json& a) {
                       // partial goes through as raw JSON because the keys it holds decide which
                       // fields change; turning it into a full record would lose which ones were
                       // left out. recordNow is read with at and must already hold its default.
                       e.updateShape(text(a, "layerId"), a.at("partial"),
                                     a.at("recordNow").get<bool>());
                   })});
    // Both a null and a missing layerId clear the selection, through optionalId.
    ops.push_back({"selectShape",
                   {optional("layerId", "string")},
                   "Selects a shape layer, or none.",
                   act([](SketchEngine& e, const Json& a) { e.selectShape(optionalId(a)); })});
    ops.push_back({"commitShapeSelection",
                   {},
                   "Records the selected shape's changes.",
                   act([](SketchEngine& e, const Json&) { e.commitShapeSelection(); }),
                   PageCall::positional});
}

// Registers text layers from creation through editing to selection. Edits come in two kinds:
// updateText merges fields given as JSON, while commitTextEdit and cancelTextEdit each take a
// whole content string.
void addTextOperations(OperationList& ops) {
    const auto layerId = required("layerId", "string");
    const auto positional = PageCall::positional;
    ops.push_back({"createTextLayer",
                   {required("x", "number"), required("y", "number"),
                    withDefault("bold", "boolean", false), withDefault("italic", "boolean", false)},
                   "A new empty \"Text\" layer at the rounded point in the current colour, active "
                   "and selected; its id.",
                   [](SketchEngine& e, const Json& a) -> Json {
                       return e.createTextLayer(number(a, "x"), number(a, "y"),
                                                a.at("bold").get<bool>(),
                                                a.at("italic").get<bool>());
                   },
                   positional,
                   "string"});
    ops.push_back(
        {"updateText",
         {layerId, required("partial", "object"), withDefault("recordNow", "boolean", false)},
         "Merges fields into a text record.",
         act([](SketchEngine& e, const Json& a) {
             // The layer id and recordNow are read differently: text turns a wrong type into an
             // empty id, whereas at and get throw when recordNow is missing or not a boolean.
             e.updateText(text(a, "layerId"), a.at("partial"), a.at("recordNow").get<bool>());
         })});
    ops.push_back({"commitTextEdit",
                   {layerId, required("content", "string")},
                   "Trims the content (\"Text\" when empty), names the layer from it and records.",
                   act([](SketchEngine& e, const Json& a) {
                       e.commitTextEdit(text(a, "layerId"), text(a, "content"));
                   }),
                   positional});
    ops.push_back({"cancelTextEdit",
                   {layerId, required("previousContent", "string")},
                   "Puts the content back without recording; the layer stays selected.",
                   act([](SketchEngine& e, const Json& a) {
                       // The caller supplies the content to go back to, so it must have kept the
                       // text from before the edit began.
                       e.cancelTextEdit(text(a, "layerId"), text(a, "previousContent"));
                   }),
                   positional});
    ops.push_back({"selectText",
                   {optional("layerId", "string")},
                   "Selects a text layer, or none.",
                   act([](SketchEngine& e, const Json& a) { e.selectText(optionalId(a)); })});
    ops.push_back({"commitTextSelection",
                   {},
                   "Records the selected text's changes.",
                   act([](SketchEngine& e, const Json&) { e.commitTextSelection(); }),
                   positional});
    ops.push_back({"rerasterizeCustomFontText",
                   {},
                   "Redraws every text layer that uses a user font (call when fonts have loaded).",
                   act([](SketchEngine& e, const Json&) { e.rerasterizeCustomFontText(); }),
                   positional});
}

// Registers making and moving the floating marquee. A box is written as x1, y1, x2, y2, rotation,
// in that order, in both handlers.
void addMarqueeOperations(OperationList& ops) {
    ops.push_back({"createMarquee",
                   {required("x1", "number"), required("y1", "number"), required("x2", "number"),
                    required("y2", "number"), optional("lassoPoints", "array")},
                   "Lifts the region under a box or lasso ([{x, y}]) into a floating marquee.",
                   act([](SketchEngine& e, const Json& a) {
                       (void)createMarquee(
                           e,
                           {number(a, "x1"), number(a, "y1"), number(a, "x2"), number(a, "y2"), 0},
                           lasso(a));
                   })});
    ops.push_back({"updateMarquee",
                   {optional("x1", "number"), optional("y1", "number"), optional("x2", "number"),
                    optional("y2", "number"), optional("rotation", "number")},
                   "Moves the marquee's box; fields left out keep their values.",
                   act([](SketchEngine& e, const Json& a) {
                       // Without a marquee there is nothing to move and no values to fall back on,
                       // so the call is ignored. The check also guards the dereference on the next
                       // line.
                       if (!e.marquee()) return;
                       const FloatingMarquee& m = *e.marquee();
                       // Each field falls back to the marquee's current value, so the caller can
                       // send just what changed. With x1 = 10 and x2 = 50, sending only x1 = 20
                       // gives a box from 20 to 50 with y1, y2 and rotation as they were.
                       updateMarquee(
                           e, {number(a, "x1", m.x1), number(a, "y1", m.y1), number(a, "x2", m.x2),
                               number(a, "y2", m.y2), number(a, "rotation", m.rotation)});
                   })});
}

// Registers the marquee's and the drawing selection's operations. These handlers call free
// functions that take the engine, not engine methods, so a new one follows that form.
void addSelectionOperations(OperationList& ops) {
    const auto positional = PageCall::positional;
    // Shared by the two mirror operations. The page sees the type MirrorAxis, while the handlers
    // receive plain text, empty when the value is not a string.
    const auto axis = required("axis", "string", "MirrorAxis");
    addMarqueeOperations(ops);
    ops.push_back({"commitMarqueeTransform",
                   {},
                   "Records the marquee's changes since the last record as one step (none when "
                   "unchanged).",
                   act([](SketchEngine& e, const Json&) { commitMarqueeTransform(e); }),
                   positional});
    ops.push_back({"commitMarquee",
                   {},
                   "Records, then drops the marquee; the pixels stay where they are.",
                   act([](SketchEngine& e, const Json&) { commitMarquee(e); }),
                   positional});
    ops.push_back({"deleteMarquee",
                   {},
                   "Removes the lifted pixels (one step) and the marquee.",
                   act([](SketchEngine& e, const Json&) { deleteMarquee(e); }),
                   positional});
    // This one falls back to the selected shape when there is no marquee; mirrorMarquee below
    // deals with the marquee alone.
    ops.push_back({"mirrorSelection",
                   {axis},
                   "Flips the marquee's pixels, or else the selected shape, as one step.",
                   act([](SketchEngine& e, const Json& a) { mirrorSelection(e, text(a, "axis")); }),
                   positional});
    ops.push_back({"mirrorMarquee",
                   {axis},
                   "Flips the marquee's pixels.",
                   act([](SketchEngine& e, const Json& a) { mirrorMarquee(e, text(a, "axis")); }),
                   positional});
    ops.push_back({"activateDrawingSelection",
                   {},
                   "The marquee becomes the drawing selection (the marquee is committed).",
                   act([](SketchEngine& e, const Json&) { activateDrawingSelection(e); }),
                   positional});
    ops.push_back({"clearDrawingSelection",
                   {},
                   "Drops the drawing selection.",
                   act([](SketchEngine& e, const Json&) { clearDrawingSelection(e); }),
                   positional});
    ops.push_back({"clearSelectionState",
                   {},
                   "Forgets the marquee (without recording) and the drawing selection.",
                   act([](SketchEngine& e, const Json&) { clearSelectionState(e); }),
                   positional});
}

// The modes a recorded pointer sequence depends on, the pen path's own keys and the clipboard.
void addPointerToolOperations(OperationList& ops) {
    const auto positional = PageCall::positional;
    ops.push_back({"setToolModes",
                   {optional("selectionMode", "string"), optional("shapeType", "string"),
                    optional("cornerRadius", "number"), optional("bold", "boolean"),
                    optional("italic", "boolean")},
                   "Sets the select, shape and text tools' modes; others keep.",
                   act([](SketchEngine& e, const Json& a) {
                       // Starts from a copy of the current modes, changes the fields given and
                       // sets the whole struct back, which is how the fields left out keep their
                       // values.
                       ToolModes m = e.toolModes();
                       // The contains check is needed because text returns an empty string for a
                       // missing key, which would overwrite the current mode.
                       if (a.contains("selectionMode")) m.selectionMode = text(a, "selectionMode");
                       if (a.contains("shapeType")) m.shapeType = text(a, "shapeType");
                       // No check is needed here, as the current radius is the fallback for a
                       // missing or non-numeric value.
                       m.cornerRadius = number(a, "cornerRadius", m.cornerRadius);
                       // value falls back only when the key is missing; a key present with
                       // something other than a boolean throws. As m is still a local copy, the
                       // engine's modes are then unchanged.
                       m.textBold = a.value("bold", m.textBold);
                       m.textItalic = a.value("italic", m.textItalic);
                       e.setToolModes(std::move(m));
                   })});
    ops.push_back(
        {"setPenPathMode",
         {required("on", "boolean")},
         "Turns the pen path on; off finishes a path in progress, open.",
         act([](SketchEngine& e, const Json& a) { e.setPenPathMode(a.at("on").get<bool>()); })});
    ops.push_back({"finishPenPath",
                   {},
                   "Adds the anchor being placed, then finishes the path open.",
                   act([](SketchEngine& e, const Json&) { e.finishPenPath(); }),
                   positional});
    ops.push_back({"penPathDoubleClick",
                   {},
                   "Drops an anchor the double-click's second click placed, then finishes the "
                   "path open.",
                   act([](SketchEngine& e, const Json&) { e.penPathDoubleClick(); }),
                   positional});
    // The copy, paste and duplicate handlers hold no clipboard data themselves; the engine keeps
    // what was copied between calls.
    ops.push_back({"copySelection",
                   {},
                   "Copies the marquee, text or shape selection.",
                   act([](SketchEngine& e, const Json&) { e.copySelection(); }),
                   positional});
    ops.push_back({"pasteSelection",
                   {required("x", "number"), required("y", "number")},
                   "Pastes centred on a document point.",
                   act([](SketchEngine& e, const Json& a) {
                       // The coordinates are read leniently, so a value that is not a number
                       // counts as 0.
                       e.pasteSelection(number(a, "x"), number(a, "y"));
                   }),
                   positional});
    ops.push_back({"duplicateSelection",
                   {},
                   "Duplicates the selection in place.",
                   act([](SketchEngine& e, const Json&) { e.duplicateSelection(); }),
                   positional});
}

}  // namespace

// Appends the four groups in turn. The marquee operations come in through addSelectionOperations,
// so calling addMarqueeOperations here as well would register them twice.
void addToolOperations(OperationList& operations) {
    addShapeOperations(operations);
    addTextOperations(operations);
    addSelectionOperations(operations);
    addPointerToolOperations(operations);
}

}  // namespace quillmoth::engine::operations
