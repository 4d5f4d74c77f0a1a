// Selection, shape and text operations of the engine as the page sees them. Records cross as
// plain JS objects with the engine's field names; point lists (lasso polygons) as flat
// Float64Array x, y pairs. The engine class of the binding registers them with
// bindToolOperations; it must offer `engine()`.
#pragma once

#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <string>

#include "quillmoth/engine/sketch_engine.hpp"
#include "quillmoth/tools/box_geometry.hpp"

namespace quillmoth::wasm::tool_ops {

using emscripten::val;
using engine::SketchEngine;

// JSON of a JS value (records, live payloads); what JSON cannot express (NaN, functions) and what
// nests deeper than the core reads arrive as null.
nlohmann::json jsonFromJs(const val& value);

// A transform box as the page reads it: {x1, y1, x2, y2, rotation}.
val boxObject(const tools::TransformBox& box);

// ---- state ----
val marquee(const SketchEngine& engine);
// Null without a selection; otherwise a new object on each read, with lassoPoints present just
// when the selection has a lasso. It carries no layerId, unlike the marquee.
val drawingSelection(const SketchEngine& engine);

// ---- selection ----
val createMarquee(SketchEngine& engine, const val& box, const val& lassoPoints);
// Does nothing without a marquee or when partial is not an object; fields left out keep their
// current values.
void updateMarquee(SketchEngine& engine, const val& partial);
void applyMarquee(SketchEngine& engine);
// A selection that is not an object, such as null, makes the test use the engine's current drawing
// selection.
bool pointInSelection(const SketchEngine& engine, double x, double y, const val& selection);

// ---- shapes ----
val createShapeLayer(SketchEngine& engine, const val& shape);
// Answers the ids as a JS array; throws before creating anything if the list is not an array or an
// entry is not an object.
val createShapeLayers(SketchEngine& engine, const val& shapes);
// Throws if partial is not an object. Undefined fields are dropped on the way, while null ones
// reach the engine.
void updateShape(SketchEngine& engine, const std::string& layerId, const val& partial,
                 bool recordNow);
// Null or undefined passes "no layer" to the engine; a value of another type than string throws.
void selectShape(SketchEngine& engine, const val& layerId);
// Null when the engine has no bounds for the layer.
val shapeBounds(const SketchEngine& engine, const std::string& layerId);
// Answers a layer id, or null when nothing is hit.
val hitShape(const SketchEngine& engine, double x, double y);

// ---- text ----
void updateText(SketchEngine& engine, const std::string& layerId, const val& partial,
                bool recordNow);
void selectText(SketchEngine& engine, const val& layerId);
val textBounds(SketchEngine& engine, const std::string& layerId);
// Answers {x1, y1, x2, y2, baselineFromTop, baselineToBottom}, or null when the layer is unknown
// or holds no text.
val measureTextLayer(SketchEngine& engine, const std::string& layerId);
// startBounds has the form that measureTextLayer answers and must be an object, or the call
// throws.
void resizeTextLayerFromCorner(SketchEngine& engine, const std::string& layerId,
                               double startFontSize, const val& startBounds, double newBoxHeight,
                               const std::string& handle);

}  // namespace quillmoth::wasm::tool_ops

namespace quillmoth::wasm {

// Adds the operations to a class that is being bound. Engine must offer engine() on const objects
// as well, since the two property getters take a const reference, while the methods that change
// the sketch need a mutable SketchEngine from it. Each lambda just unwraps the engine and
// forwards, so checks and conversions belong in tool_ops.
template <typename Engine>
void bindToolOperations(const emscripten::class_<Engine>& engineClass) {
    using emscripten::optional_override;
    using emscripten::val;
    namespace ops = tool_ops;
    // Both properties are registered with a getter and no setter, so JS can read this state but
    // has to change it through the methods.
    engineClass
        .property("marquee",
                  optional_override([](const Engine& self) { return ops::marquee(self.engine()); }))
        .property("drawingSelection", optional_override([](const Engine& self) {
                      return ops::drawingSelection(self.engine());
                  }))
        .function("createMarquee", optional_override([](Engine& self, val box, val lasso) {
                      return ops::createMarquee(self.engine(), box, lasso);
                  }))
        .function("updateMarquee", optional_override([](Engine& self, val partial) {
                      ops::updateMarquee(self.engine(), partial);
                  }))
        .function("applyMarquee",
                  optional_override([](Engine& self) { ops::applyMarquee(self.engine()); }))
        .function("pointInSelection",
                  optional_override([](Engine& self, double x, double y, val selection) {
                      // Two overloads share this name. Embind tells overloads apart by argument
                      // count alone, so another one with three arguments would clash even if its
                      // types differed.
                      return ops::pointInSelection(self.engine(), x, y, selection);
                  }))
        .function("pointInSelection", optional_override([](Engine& self, double x, double y) {
                      // The null selects the fallback in tool_ops::pointInSelection, which tests
                      // against the engine's drawing selection.
                      return ops::pointInSelection(self.engine(), x, y, val::null());
                  }))
        .function("createShapeLayer", optional_override([](Engine& self, val shape) {
                      return ops::createShapeLayer(self.engine(), shape);
                  }))
        .function("createShapeLayers", optional_override([](Engine& self, val shapes) {
                      return ops::createShapeLayers(self.engine(), shapes);
                  }))
        .function("updateShape",
                  optional_override([](Engine& self, std::string id, val partial, bool recordNow) {
                      // The id is a std::string here, so embind itself refuses null; updating
                      // needs a real layer.
                      ops::updateShape(self.engine(), id, partial, recordNow);
                  }))
        .function("selectShape", optional_override([](Engine& self, val id) {
                      // Taken as val rather than std::string so that null and undefined can get
                      // through and mean "no layer".
                      ops::selectShape(self.engine(), id);
                  }))
        .function("shapeBounds", optional_override([](Engine& self, std::string id) {
                      return ops::shapeBounds(self.engine(), id);
                  }))
        .function("hitShape", optional_override([](Engine& self, double x, double y) {
                      return ops::hitShape(self.engine(), x, y);
                  }))
        .function("updateText",
                  optional_override([](Engine& self, std::string id, val partial, bool recordNow) {
                      ops::updateText(self.engine(), id, partial, recordNow);
                  }))
        .function("selectText", optional_override([](Engine& self, val id) {
                      // A val for the same reason as in selectShape: null has to reach idOrNone.
                      ops::selectText(self.engine(), id);
                  }))
        .function("textBounds", optional_override([](Engine& self, std::string id) {
                      return ops::textBounds(self.engine(), id);
                  }))
        .function("measureTextLayer", optional_override([](Engine& self, std::string id) {
                      return ops::measureTextLayer(self.engine(), id);
                  }))
        .function("resizeTextLayerFromCorner",
                  optional_override([](Engine& self, std::string id, double startFontSize,
                                       val startBounds, double newBoxHeight, std::string handle) {
                      // startBounds stays a val up to this point and is checked and unpacked in
                      // tool_ops, which can then name the operation in its error.
                      ops::resizeTextLayerFromCorner(self.engine(), id, startFontSize, startBounds,
                                                     newBoxHeight, handle);
                  }));
}

}  // namespace quillmoth::wasm
