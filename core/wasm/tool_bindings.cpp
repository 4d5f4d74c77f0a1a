// Selections, shapes and text layers on the page's engine: conversions between plain JS objects
// and the engine's records, and the operations themselves.
#include "tool_bindings.hpp"

#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>
#include <vector>

#include "quillmoth/brush/json_reader.hpp"
#include "quillmoth/engine/content_format.hpp"
#include "quillmoth/engine/tools/selection.hpp"
#include "quillmoth/engine/tools/vector_layers.hpp"

namespace quillmoth::wasm::tool_ops {

namespace {

using engine::DrawingSelection;
using engine::FloatingMarquee;
using raster::Point;

// Marks a box coordinate that createMarquee was not given as a number; unlike 0, it cannot be
// mistaken for a real position.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

[[noreturn]] void throwJsError(const std::string& message) {
    val::global("Error").new_(message).throw_();
}

// Arrays and typed arrays pass too, since their typeof is also "object"; null needs its own test
// for the same reason.
bool isObject(const val& v) {
    return v.typeOf().as<std::string>() == "object" && !v.isNull();
}

bool isNone(const val& v) {
    return v.isNull() || v.isUndefined();
}

// Nothing is coerced: the string "12" gives the fallback, while NaN counts as a number and passes
// through.
double numberOr(const val& v, double fallback) {
    return v.typeOf().as<std::string>() == "number" ? v.as<double>() : fallback;
}

// Accepts plain arrays and typed arrays, but not other objects that merely have a length.
bool isArrayLike(const val& v) {
    return val::global("Array").call<bool>("isArray", v) ||
           val::global("ArrayBuffer").call<bool>("isView", v);
}

template <typename Json>
val fromJson(const Json& json) {
    return val::global("JSON").call<val>("parse", json.dump());
}

// Null and undefined mean "no layer"; any other value that is not a string throws instead of being
// read as no layer.
std::optional<std::string> idOrNone(const val& v) {
    if (isNone(v)) return std::nullopt;
    if (!v.isString()) throwJsError("A layer id must be a string or null");
    return v.as<std::string>();
}

// Flat x, y pairs as points; refuses odd lengths and values that are not finite numbers.
std::vector<Point> pointsFromJs(const val& flat, const char* operation) {
    if (!isArrayLike(flat)) {
        throwJsError(std::string(operation) + ": lasso points must be a list of x, y numbers");
    }
    // The bulk copy applies JS number conversion, so an entry such as "abc" turns into NaN and is
    // caught by the finite check below.
    const std::vector<double> v = emscripten::convertJSArrayToNumberVector<double>(flat);
    // The loop reads v[i + 1], so this check must come first. Six numbers give three points, five
    // are refused, and an empty list gives no points.
    if (v.size() % 2 != 0) {
        throwJsError(std::string(operation) + ": lasso points must come in x, y pairs");
    }
    std::vector<Point> points;
    points.reserve(v.size() / 2);
    for (std::size_t i = 0; i < v.size(); i += 2) {
        if (!std::isfinite(v[i]) || !std::isfinite(v[i + 1])) {
            throwJsError(std::string(operation) + ": lasso points must be finite numbers");
        }
        points.push_back({v[i], v[i + 1]});
    }
    return points;
}

val pointsToJs(const std::vector<Point>& points) {
    std::vector<double> flat;
    flat.reserve(points.size() * 2);
    for (const Point p : points) {
        flat.push_back(p.x);
        flat.push_back(p.y);
    }
    // The view looks straight into wasm memory and would go stale if that memory grew or the
    // vector died, so it is copied at once.
    const val view(emscripten::typed_memory_view(flat.size(), flat.data()));
    return val::global("Float64Array").new_(view);  // a copy that outlives the vector
}

val boxObject(double x1, double y1, double x2, double y2, double rotation) {
    val box = val::object();
    box.set("x1", x1);
    box.set("y1", y1);
    box.set("x2", x2);
    box.set("y2", y2);
    box.set("rotation", rotation);
    return box;
}

val boxOrNull(const std::optional<tools::TransformBox>& box) {
    return box ? boxObject(box->x1, box->y1, box->x2, box->y2, box->rotation) : val::null();
}

// Missing or non-numeric fields count as 0, so an empty object describes a box of no size at the
// origin. The lasso errors name pointInSelection because that is the sole caller.
DrawingSelection selectionFromJs(const val& s) {
    DrawingSelection selection;
    selection.x1 = numberOr(s["x1"], 0);
    selection.y1 = numberOr(s["y1"], 0);
    selection.x2 = numberOr(s["x2"], 0);
    selection.y2 = numberOr(s["y2"], 0);
    selection.rotation = numberOr(s["rotation"], 0);
    const val lasso = s["lassoPoints"];
    if (!isNone(lasso)) selection.lassoPoints = pointsFromJs(lasso, "pointInSelection");
    return selection;
}

engine::ShapeRecord shapeFromJs(const val& shape, const char* operation) {
    // Checked before the conversion, because jsonFromJs answers null for what it cannot express
    // and the error would then no longer name the operation.
    if (!isObject(shape)) throwJsError(std::string(operation) + ": a shape must be an object");
    return engine::shapeRecordFromJson(jsonFromJs(shape));
}

// JSON.stringify drops undefined fields but keeps null ones, so {a: undefined, b: null} becomes a
// change that holds just b, set to null.
nlohmann::json partialFromJs(const val& partial, const char* operation) {
    if (!isObject(partial)) throwJsError(std::string(operation) + ": the change must be an object");
    return jsonFromJs(partial);
}

}  // namespace

nlohmann::json jsonFromJs(const val& value) {
    // For undefined or a function, stringify answers undefined rather than text, so the result is
    // held as a val and its type tested before it is read as a string.
    const val text = val::global("JSON").call<val>("stringify", value);
    if (text.typeOf().as<std::string>() != "string") return nullptr;
    // Text that the reader gives no value for ends as null too, so callers see one form of failure
    // and no exception from it.
    return brush::readJson(text.as<std::string>()).value_or(nullptr);
}

val boxObject(const tools::TransformBox& box) {
    return boxObject(box.x1, box.y1, box.x2, box.y2, box.rotation);
}

// ---- state ----

val marquee(const SketchEngine& engine) {
    if (!engine.marquee()) return val::null();
    const FloatingMarquee& m = *engine.marquee();
    // A fresh object is built on each read, so changes that JS makes to it do not reach the
    // engine; updateMarquee is the way to change the marquee.
    val out = boxObject(m.x1, m.y1, m.x2, m.y2, m.rotation);
    out.set("layerId", m.layerId);
    // The field is left out, not set to an empty array, when the marquee has no lasso.
    if (!m.lassoPoints.empty()) out.set("lassoPoints", pointsToJs(m.lassoPoints));
    return out;
}

val drawingSelection(const SketchEngine& engine) {
    if (!engine.drawingSelection()) return val::null();
    const DrawingSelection& s = *engine.drawingSelection();
    val out = boxObject(s.x1, s.y1, s.x2, s.y2, s.rotation);
    if (!s.lassoPoints.empty()) out.set("lassoPoints", pointsToJs(s.lassoPoints));
    return out;
}

// ---- selection ----

val createMarquee(SketchEngine& engine, const val& box, const val& lassoPoints) {
    if (!isObject(box)) throwJsError("createMarquee: the box must be an object");
    // A new marquee starts unrotated; a rotation field in the box is not read.
    const tools::TransformBox region{numberOr(box["x1"], kNaN), numberOr(box["y1"], kNaN),
                                     numberOr(box["x2"], kNaN), numberOr(box["y2"], kNaN), 0};
    std::optional<std::vector<Point>> lasso;
    // With null or undefined the engine gets no lasso at all, which is distinct from an empty
    // list, passed on as an empty vector.
    if (!isNone(lassoPoints)) lasso = pointsFromJs(lassoPoints, "createMarquee");
    if (!engine::createMarquee(engine, region, lasso)) return val::null();
    // Answers the marquee as the engine now holds it, including its layer id, rather than echoing
    // the box that was asked for.
    return marquee(engine);
}

void updateMarquee(SketchEngine& engine, const val& partial) {
    // Unlike createMarquee, a call with nothing to update or with a non-object is silently
    // ignored.
    if (!engine.marquee() || !isObject(partial)) return;
    const FloatingMarquee& m = *engine.marquee();
    // Fields that are not given are filled from the current marquee, so {x1: 5} moves one edge and
    // keeps the other three and the rotation. All five values are read before the engine is
    // called, so the reference m is not used during the change.
    engine::updateMarquee(engine, {numberOr(partial["x1"], m.x1), numberOr(partial["y1"], m.y1),
                                   numberOr(partial["x2"], m.x2), numberOr(partial["y2"], m.y2),
                                   numberOr(partial["rotation"], m.rotation)});
}

void applyMarquee(SketchEngine& engine) {
    engine::applyMarquee(engine);
}

bool pointInSelection(const SketchEngine& engine, double x, double y, const val& selection) {
    // A selection object passed by the caller takes precedence over the engine's own drawing
    // selection. Anything else, null included, falls back to the engine's, and with none there the
    // answer is false.
    if (isObject(selection)) return engine::pointInSelection(selectionFromJs(selection), x, y);
    return engine.drawingSelection() && engine::pointInSelection(*engine.drawingSelection(), x, y);
}

// ---- shapes ----

val createShapeLayer(SketchEngine& engine, const val& shape) {
    const auto id = engine.createShapeLayer(shapeFromJs(shape, "createShapeLayer"));
    return id ? val(*id) : val::null();
}

val createShapeLayers(SketchEngine& engine, const val& shapes) {
    // Stricter than isArrayLike: typed arrays are refused, as they cannot hold shape objects.
    if (!val::global("Array").call<bool>("isArray", shapes)) {
        throwJsError("createShapeLayers: the shapes must be a list");
    }
    const auto count = shapes["length"].as<std::size_t>();
    // Every shape is converted before the engine is called, so one bad entry throws without any
    // layer having been created.
    std::vector<engine::ShapeRecord> records;
    records.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        records.push_back(shapeFromJs(shapes[i], "createShapeLayers"));
    }
    val ids = val::array();
    for (const auto& id : engine.createShapeLayers(records)) ids.call<void>("push", id);
    return ids;
}

void updateShape(SketchEngine& engine, const std::string& layerId, const val& partial,
                 bool recordNow) {
    engine.updateShape(layerId, partialFromJs(partial, "updateShape"), recordNow);
}

void selectShape(SketchEngine& engine, const val& layerId) {
    const auto id = idOrNone(layerId);
    // The view points into the string held by id, so id must stay a named local that lives until
    // the call ends.
    engine.selectShape(id ? std::optional<std::string_view>(*id) : std::nullopt);
}

val shapeBounds(const SketchEngine& engine, const std::string& layerId) {
    return boxOrNull(engine.shapeBounds(layerId));
}

val hitShape(const SketchEngine& engine, double x, double y) {
    const auto id = engine.hitShape(x, y);
    return id ? val(*id) : val::null();
}

// ---- text ----

void updateText(SketchEngine& engine, const std::string& layerId, const val& partial,
                bool recordNow) {
    engine.updateText(layerId, partialFromJs(partial, "updateText"), recordNow);
}

void selectText(SketchEngine& engine, const val& layerId) {
    const auto id = idOrNone(layerId);
    engine.selectText(id ? std::optional<std::string_view>(*id) : std::nullopt);
}

val textBounds(SketchEngine& engine, const std::string& layerId) {
    return boxOrNull(engine.textBounds(layerId));
}

val measureTextLayer(SketchEngine& engine, const std::string& layerId) {
    const engine::LayerRecord* layer = engine.findLayer(layerId);
    // One null covers three cases: an unknown layer, a layer that is not text, and a text layer
    // without a text record.
    if (layer == nullptr || !layer->isText || !layer->text) return val::null();
    const tools::TextMeasure m =
        tools::measureText(&engine.textRasterizer(), engine::textBlock(*layer->text));
    val out = boxObject(m.x1, m.y1, m.x2, m.y2, 0);
    // boxObject sets a rotation, but a measurement has none, so the field is removed rather than
    // reported as 0.
    out.delete_("rotation");
    out.set("baselineFromTop", m.baselineFromTop);
    out.set("baselineToBottom", m.baselineToBottom);
    return out;
}

void resizeTextLayerFromCorner(SketchEngine& engine, const std::string& layerId,
                               double startFontSize, const val& startBounds, double newBoxHeight,
                               const std::string& handle) {
    if (!isObject(startBounds)) {
        throwJsError("resizeTextLayerFromCorner: the start bounds must be an object");
    }
    // Takes the same six fields that measureTextLayer answers; a field that is missing or not a
    // number counts as 0.
    const tools::TextMeasure bounds{numberOr(startBounds["x1"], 0),
                                    numberOr(startBounds["y1"], 0),
                                    numberOr(startBounds["x2"], 0),
                                    numberOr(startBounds["y2"], 0),
                                    numberOr(startBounds["baselineFromTop"], 0),
                                    numberOr(startBounds["baselineToBottom"], 0)};
    engine::resizeTextLayerFromCorner(engine, layerId, startFontSize, bounds, newBoxHeight, handle);
}

}  // namespace quillmoth::wasm::tool_ops
