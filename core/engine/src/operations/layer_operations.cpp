// Layers, reference pictures, content, history, pictures and the tool's colour and size.
#include <array>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

#include "operation_families.hpp"
#include "quillmoth/engine/sketch_engine.hpp"

namespace quillmoth::engine::operations {

namespace {

// The lookup throws on a missing name and the conversion on a wrong type; operationArguments has
// already refused both for required arguments.
std::string str(const Json& a, const char* name) {
    return a.at(name).get<std::string>();
}
double num(const Json& a, const char* name) {
    return a.at(name).get<double>();
}

// Runs an asynchronous operation to its end; a script cannot wait for a later answer.
void awaitCompletion(const std::string& name, const std::function<void(Completion)>& start) {
    // Set by the completion, so that an answer without an error can be told from no answer: error
    // is empty in both cases.
    bool finished = false;
    std::optional<std::string> error;
    start([&finished, &error](std::optional<std::string> e) {
        finished = true;
        error = std::move(e);
    });
    // The completion must be called before start returns; nothing here waits or runs a scheduler,
    // so a later answer counts as a failure.
    if (!finished) throw std::invalid_argument(name + ": did not finish");
    // An error reaches the script as an exception named after the operation: "no picture" from
    // addReference reads "addReference: no picture".
    if (error) throw std::invalid_argument(name + ": " + *error);
}

// Width and height are 0 when the caller gave none, from the defaults in addReferenceOperations;
// the three names here must match the ones declared there.
ImportedImage importedImage(const Json& a) {
    return {str(a, "imageDataUrl"), num(a, "imageWidth"), num(a, "imageHeight")};
}

void addStackOperations(OperationList& ops) {
    const auto layerId = required("layerId", "string");
    const auto positional = PageCall::positional;
    // An entry is name, arguments, doc, handler and, where given, how the page calls it; the doc
    // string is also what operationsHelp prints.
    ops.push_back({"addLayer",
                   {},
                   "Adds an empty layer above the active one and makes it active.",
                   act([](SketchEngine& e, const Json&) { e.addLayer(); }),
                   positional});
    ops.push_back({"removeLayer",
                   {layerId},
                   "Removes a layer (never the background or the only layer) as one step.",
                   act([](SketchEngine& e, const Json& a) { e.removeLayer(str(a, "layerId")); }),
                   positional});
    ops.push_back(
        {"toggleLayerVisibility",
         {layerId},
         "Shows or hides a layer.",
         act([](SketchEngine& e, const Json& a) { e.toggleLayerVisibility(str(a, "layerId")); }),
         positional});
    ops.push_back({"renameLayer",
                   {layerId, required("name", "string")},
                   "Renames a layer; a blank name keeps the old one.",
                   act([](SketchEngine& e, const Json& a) {
                       e.renameLayer(str(a, "layerId"), str(a, "name"));
                   }),
                   positional});
    ops.push_back({"reorderLayer",
                   {layerId, required("targetLayerId", "string")},
                   "Moves a layer to the place of another.",
                   act([](SketchEngine& e, const Json& a) {
                       e.reorderLayer(str(a, "layerId"), str(a, "targetLayerId"));
                   }),
                   positional});
    // The value is in percent, unlike setTool's opacity of 0 to 1. With gesture left out,
    // operationArguments puts in false, so the handler can read it without a test. An opacity
    // gesture still pending is recorded by commitVectorTransform.
    ops.push_back({"setLayerOpacity",
                   {layerId, required("value", "number"), withDefault("gesture", "boolean", false)},
                   "Sets a layer's opacity in percent; a gesture is recorded when it ends.",
                   act([](SketchEngine& e, const Json& a) {
                       e.setLayerOpacity(str(a, "layerId"), num(a, "value"),
                                         a.at("gesture").get<bool>());
                   }),
                   positional});
    ops.push_back({"setActiveLayer",
                   {layerId},
                   "Makes a layer the one tools draw on.",
                   act([](SketchEngine& e, const Json& a) { e.setActiveLayer(str(a, "layerId")); }),
                   positional});
    ops.push_back({"clearAll",
                   {},
                   "Clears the document to a blank one as one step.",
                   act([](SketchEngine& e, const Json&) { e.clearAll(); }),
                   positional});
}

void addReferenceOperations(OperationList& ops) {
    const auto layerId = required("layerId", "string");
    const auto positional = PageCall::positional;
    // Shared by addReference and applyReference, and read back by importedImage. An image given
    // with its URL alone arrives as width 0 and height 0.
    const std::vector<OperationArgument> image{required("imageDataUrl", "string"),
                                               withDefault("imageWidth", "number", 0),
                                               withDefault("imageHeight", "number", 0)};
    ops.push_back({"addReference", image, "Adds a reference layer showing an imported image.",
                   act([](SketchEngine& e, const Json& a) {
                       // The handler must be finished when it returns, so the engine's
                       // asynchronous call goes through awaitCompletion. Capturing by reference is
                       // enough, because the inner function runs before awaitCompletion returns.
                       awaitCompletion("addReference", [&](Completion done) {
                           e.addReference(importedImage(a), done);
                       });
                   })});
    // A move takes three operations: this one, updateReferencePlacement for the box, and
    // commitReferenceTransform, which records the step. The first two name the layer, the commit
    // does not.
    ops.push_back(
        {"beginReferenceTransform",
         {layerId},
         "Starts moving a reference layer's picture.",
         act([](SketchEngine& e, const Json& a) { e.beginReferenceTransform(str(a, "layerId")); }),
         positional});
    ops.push_back({"updateReferencePlacement",
                   {layerId, required("x1", "number"), required("y1", "number"),
                    required("x2", "number"), required("y2", "number")},
                   "Places a reference layer's picture in a box.",
                   act([](SketchEngine& e, const Json& a) {
                       // The numbers go into the box in the order x1, y1, x2, y2; swapping two
                       // would still compile, as all are doubles.
                       e.updateReferencePlacement(str(a, "layerId"), {num(a, "x1"), num(a, "y1"),
                                                                      num(a, "x2"), num(a, "y2")});
                   })});
    ops.push_back({"commitReferenceTransform",
                   {},
                   "Records the reference move as one step.",
                   act([](SketchEngine& e, const Json&) { e.commitReferenceTransform(); }),
                   positional});
    ops.push_back(
        {"applyReference", image, "Draws an imported image onto the active layer as one step.",
         act([](SketchEngine& e, const Json& a) {
             // Same arguments as addReference, but the picture goes onto the active layer instead
             // of a layer of its own, so no layerId is asked for.
             awaitCompletion("applyReference",
                             [&](Completion done) { e.applyReference(importedImage(a), done); });
         })});
    // Remember and restore come in pairs, one for text and one for shape, each with its own entry
    // points; the layer is held by the engine, so none of them takes an argument.
    ops.push_back({"rememberPreTextActiveLayer",
                   {},
                   "Remembers the active layer before the text tool takes over.",
                   act([](SketchEngine& e, const Json&) { e.rememberPreTextActiveLayer(); }),
                   positional});
    ops.push_back({"rememberPreShapeActiveLayer",
                   {},
                   "Remembers the active layer before the shape tool takes over.",
                   act([](SketchEngine& e, const Json&) { e.rememberPreShapeActiveLayer(); }),
                   positional});
    ops.push_back({"restoreActiveLayerAfterText",
                   {},
                   "Makes the layer active again that was before the text tool.",
                   act([](SketchEngine& e, const Json&) { e.restoreActiveLayerAfterText(); }),
                   positional});
    ops.push_back({"restoreActiveLayerAfterShape",
                   {},
                   "Makes the layer active again that was before the shape tool.",
                   act([](SketchEngine& e, const Json&) { e.restoreActiveLayerAfterShape(); }),
                   positional});
}

void addDocumentOperations(OperationList& ops) {
    const auto positional = PageCall::positional;
    ops.push_back({"loadDocument",
                   {required("content", "string")},
                   "Replaces the document with sketch content.",
                   act([](SketchEngine& e, const Json& a) {
                       // An error from loading, or no answer before the call returns, ends in an
                       // exception beginning "loadDocument: ".
                       awaitCompletion("loadDocument", [&](Completion done) {
                           e.loadDocument(str(a, "content"), done);
                       });
                   })});
    // The cast drops the returned content and act answers null, so a caller gets no text from this
    // operation. The same goes for the results of compositeCanvas, exportBlob and
    // layerPixelsDataUrl below.
    ops.push_back({"serializeDocument",
                   {},
                   "Saves the document as sketch content.",
                   act([](SketchEngine& e, const Json&) { (void)e.serializeDocument(); })});
    ops.push_back({"undo",
                   {},
                   "Undoes the last step.",
                   act([](SketchEngine& e, const Json&) { e.undo(); }),
                   positional});
    ops.push_back({"redo",
                   {},
                   "Redoes the last undone step.",
                   act([](SketchEngine& e, const Json&) { e.redo(); }),
                   positional});
    ops.push_back({"commitVectorTransform",
                   {},
                   "Records a pending opacity gesture or vector layer change as one step.",
                   act([](SketchEngine& e, const Json&) { e.commitVectorTransform(); }),
                   positional});
    ops.push_back({"requestRender",
                   {},
                   "Asks for a composite of the whole display.",
                   act([](SketchEngine& e, const Json&) { e.requestRender(); }),
                   positional});
    ops.push_back({"compositeCanvas",
                   {},
                   "Composites every visible layer over white.",
                   act([](SketchEngine& e, const Json&) { (void)e.compositeCanvas(); })});
    // Any string passes operationArguments, so the choice between "png" and "jpeg" is up to the
    // engine.
    ops.push_back(
        {"exportBlob",
         {required("type", "string")},
         "Encodes the composite as \"png\" or \"jpeg\".",
         act([](SketchEngine& e, const Json& a) { (void)e.exportBlob(str(a, "type")); })});
    ops.push_back({"layerPixelsDataUrl",
                   {required("layerId", "string")},
                   "A layer's pixels as a PNG data URL.",
                   act([](SketchEngine& e, const Json& a) {
                       (void)e.layerPixelsDataUrl(str(a, "layerId"));
                   })});
}

// Each argument may be left out, and optional gives no fallback, so a missing one is absent here
// and its setter is not called; {"brushSize": 12} calls setBrushSize alone.
void addToolStateOperations(OperationList& ops) {
    ops.push_back(
        {"setTool",
         {optional("tool", "string"), optional("colorRgb", "rgb"), optional("brushSize", "number"),
          optional("opacity", "number"), optional("hardness", "number")},
         "Sets the tool, its colour, size, opacity (0..1) and hardness; others keep.",
         act([](SketchEngine& e, const Json& a) {
             // The tool is set first, so a colour, size, opacity or hardness from the same call is
             // set with the new tool already in place.
             if (a.contains("tool")) e.setTool(str(a, "tool"));
             if (a.contains("colorRgb")) {
                 // matchesType has already made sure of three numbers, so the indexing stays in
                 // range. The cast drops a fraction: 127.9 becomes 127.
                 std::array<int, 3> rgb{};
                 for (std::size_t i = 0; i < 3; ++i) {
                     rgb[i] = static_cast<int>(a.at("colorRgb")[i].get<double>());
                 }
                 e.setColorRgb(rgb);
             }
             if (a.contains("brushSize")) e.setBrushSize(num(a, "brushSize"));
             if (a.contains("opacity")) e.setOpacity(num(a, "opacity"));
             if (a.contains("hardness")) e.setHardness(num(a, "hardness"));
         })});
}

}  // namespace

void addLayerOperations(OperationList& operations) {
    addStackOperations(operations);
    addReferenceOperations(operations);
    addDocumentOperations(operations);
    addToolStateOperations(operations);
}

}  // namespace quillmoth::engine::operations
