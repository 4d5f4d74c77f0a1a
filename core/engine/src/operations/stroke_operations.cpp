// Strokes, the custom brush, remote strokes, pointer input and display frames.
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "operation_families.hpp"
#include "quillmoth/engine/manual_frame_scheduler.hpp"
#include "quillmoth/engine/sketch_engine.hpp"

namespace quillmoth::engine::operations {

namespace {

// What a point of a stroke has when a script or an event leaves it out.
constexpr double kPointPressure = 1.0;
// Both defaults are used twice, by strokePoint when it parses a point and by beginStroke when it
// declares its arguments, so the two cannot drift apart.
constexpr double kPointTime = 0.0;

// Strict read: at throws when the key is missing and get throws when the value is not a number.
// Use it for arguments that are required or already filled with their default.
double num(const Json& a, const char* name) {
    return a.at(name).get<double>();
}

// A point of a list: {x, y} with optional pressure and time.
brush::StrokePoint strokePoint(const Json& p, const std::string& where) {
    // Checks presence and type together, so a pressure or time that is null or a string falls back
    // to its default instead of throwing.
    const auto number = [&p](const char* key) { return p.contains(key) && p.at(key).is_number(); };
    if (!p.is_object() || !number("x") || !number("y")) {
        throw std::invalid_argument(where + " must be an object with numbers x and y");
    }
    brush::StrokePoint point;
    point.x = p.at("x").get<double>();
    point.y = p.at("y").get<double>();
    point.pressure = number("pressure") ? p.at("pressure").get<double>() : kPointPressure;
    point.time = number("time") ? p.at("time").get<double>() : kPointTime;
    return point;
}

// Pressure is the one field that may be absent, and PointerInput then keeps its own initial value.
// The others are read with at, so they must be in the object by now, including those pointerFields
// declares with a default.
PointerInput pointerInput(const Json& a) {
    PointerInput event;
    event.x = num(a, "x");
    event.y = num(a, "y");
    event.pointerType = a.at("pointerType").get<std::string>();
    if (a.contains("pressure")) event.pressure = num(a, "pressure");
    // JSON numbers are read as double and then truncated to int, so 1.0 and 1.9 both give button
    // 1.
    event.button = static_cast<int>(num(a, "button"));
    event.buttons = static_cast<int>(num(a, "buttons"));
    event.time = num(a, "time");
    return event;
}

// A missing coalesced list gives an empty vector. One bad item throws with its index, so the
// caller gets the whole list or nothing.
std::vector<PointerSample> pointerSamples(const Json& a, const std::string& op) {
    std::vector<PointerSample> samples;
    if (!a.contains("coalesced")) return samples;
    const auto& list = a.at("coalesced");
    for (std::size_t i = 0; i < list.size(); ++i) {
        const auto& item = list[i];
        const std::string where = op + ": coalesced[" + std::to_string(i) + "]";
        const brush::StrokePoint p = strokePoint(item, where);
        // strokePoint fills in 1.0 and 0.0 for what is left out, which would hide that the sample
        // did not give them. The optional fields therefore start empty and are set below only when
        // the item has the key: {x: 3, y: 4} keeps both pressure and time empty, while {x: 3, y:
        // 4, time: 20} sets only time.
        PointerSample sample{p.x, p.y, {}, {}, {}};
        if (item.contains("pressure")) sample.pressure = p.pressure;
        if (item.contains("time")) sample.time = p.time;
        if (item.contains("pointerType") && item.at("pointerType").is_string()) {
            sample.pointerType = item.at("pointerType").get<std::string>();
        }
        samples.push_back(std::move(sample));
    }
    return samples;
}

// A pointer event's fields; a missing `buttons` is the primary button held.
std::vector<OperationArgument> pointerFields() {
    // The declared defaults are read from a fresh PointerInput, so changing the struct's initial
    // values changes the table with it.
    const PointerInput defaults;
    return {required("x", "number"),
            required("y", "number"),
            withDefault("pointerType", "string", defaults.pointerType),
            optional("pressure", "number"),
            withDefault("button", "number", defaults.button),
            withDefault("buttons", "number", defaults.buttons),
            withDefault("time", "number", defaults.time)};
}

// Registers the stroke's life from start to end or cancel, then the two settings that shape it.
// The handlers only turn JSON into the engine's types; whether a stroke is under way is left to
// the engine.
void addStrokeLifeOperations(OperationList& ops) {
    const auto positional = PageCall::positional;
    ops.push_back({"beginStroke",
                   {required("x", "number"), required("y", "number"),
                    withDefault("pressure", "number", kPointPressure),
                    withDefault("time", "number", kPointTime),
                    withDefault("pointerType", "string", PointerInput{}.pointerType)},
                   "Starts a stroke at a point (pressure already normalised); refused silently "
                   "when none can start.",
                   act([](SketchEngine& e, const Json& a) {
                       // The whole argument object is handed over as the point, because its x, y,
                       // pressure and time keys are the ones strokePoint reads. The extra
                       // pointerType key is ignored there and read separately.
                       e.beginStroke(strokePoint(a, "beginStroke"),
                                     a.at("pointerType").get<std::string>());
                   }),
                   positional});
    ops.push_back({"addStrokePoints",
                   {required("points", "array")},
                   "Adds points ({x, y, pressure, time}) to the stroke under way.",
                   act([](SketchEngine& e, const Json& a) {
                       // The list is parsed in full before the engine sees it, so a bad point in
                       // the middle throws without the earlier ones having been added to the
                       // stroke.
                       std::vector<brush::StrokePoint> points;
                       const auto& list = a.at("points");
                       points.reserve(list.size());
                       for (std::size_t i = 0; i < list.size(); ++i) {
                           points.push_back(strokePoint(
                               list[i], "addStrokePoints: points[" + std::to_string(i) + "]"));
                       }
                       e.addStrokePoints(points);
                   })});
    ops.push_back({"endStroke",
                   {},
                   "Ends the stroke: one step on the history.",
                   act([](SketchEngine& e, const Json&) { e.endStroke(); }),
                   positional});
    ops.push_back({"cancelStroke",
                   {},
                   "Drops the stroke under way and restores the layer.",
                   act([](SketchEngine& e, const Json&) { e.cancelStroke(); }),
                   positional});
    ops.push_back(
        {"setStabilizeAmount",
         {required("value", "number")},
         "Sets the stabiliser, 0 (off) to 100.",
         act([](SketchEngine& e, const Json& a) { e.setStabilizeAmount(num(a, "value")); }),
         positional});
    ops.push_back({"setMirror",
                   {required("mode", "string"), required("x", "number"), required("y", "number")},
                   "Sets mirror drawing and its centre.",
                   act([](SketchEngine& e, const Json& a) {
                       e.setMirror(a.at("mode").get<std::string>(), num(a, "x"), num(a, "y"));
                   }),
                   positional});
}

void addBrushOperations(OperationList& ops) {
    ops.push_back({"setBrush",
                   {required("definition", "object"), optional("stampImageDataUrl", "string"),
                    optional("grainImageDataUrl", "string")},
                   "Sets the custom brush from its record and its pictures.",
                   act([](SketchEngine& e, const Json& a) {
                       // These strings must stay named locals: the string_view made by given
                       // points into them and has to remain valid through the setBrush call. A key
                       // left out reads as an empty string, while one present with another type,
                       // null included, throws.
                       const std::string stamp = a.value("stampImageDataUrl", std::string());
                       const std::string grain = a.value("grainImageDataUrl", std::string());
                       const auto given = [](const std::string& url) {
                           // An empty string counts as no picture, the same as leaving the
                           // argument out.
                           return url.empty() ? std::nullopt : std::optional<std::string_view>(url);
                       };
                       // setBrush takes the ordered JSON type, so the definition is converted by
                       // writing it out and parsing it again. Key order is whatever dump wrote.
                       e.setBrush(brush::OrderedJson::parse(a.at("definition").dump()),
                                  given(stamp), given(grain));
                   })});
    ops.push_back({"clearBrush",
                   {},
                   "Forgets the brush and its id: the brush tool starts no stroke until one is "
                   "set again.",
                   act([](SketchEngine& e, const Json&) { e.clearBrush(); }),
                   PageCall::positional});
    // The third string of each argument is its TypeScript name. plainType prefers it to "string"
    // and "object", and because both names start with a capital they also land in the import line.
    ops.push_back({"applyCollabStroke",
                   {required("event", "string", "CollabStrokeEvent"),
                    required("payload", "object", "CollabStrokePayload")},
                   "A stroke:begin, stroke:points, stroke:end or stroke:cancel of another "
                   "participant.",
                   act([](SketchEngine& e, const Json& a) {
                       e.applyCollabStroke(a.at("event").get<std::string>(), a.at("payload"));
                   }),
                   PageCall::positional});
}

void addPointerOperations(OperationList& ops) {
    const auto pointer = pointerFields();
    // A copy, so that coalesced is added for pointerMove alone. The other three events keep the
    // shared list, which they must, since they also share one interface name.
    auto move = pointer;
    move.push_back(optional("coalesced", "array"));
    const auto fields = PageCall::fields;
    const std::string eventType = "EnginePointerEvent";
    ops.push_back({"pointerDown", pointer, "A press on the document: the engine picks the tool.",
                   act([](SketchEngine& e, const Json& a) { e.pointerDown(pointerInput(a)); }),
                   fields, "void", eventType});
    ops.push_back({"pointerMove", move,
                   "A move, with its coalesced sub-events ({x, y, pressure?, time?}).",
                   act([](SketchEngine& e, const Json& a) {
                       // Samples are parsed first, so a malformed sub-event throws before the
                       // engine has received any part of the move.
                       const std::vector<PointerSample> samples = pointerSamples(a, "pointerMove");
                       e.pointerMove(pointerInput(a), samples);
                   })});
    ops.push_back({"pointerUp", pointer, "A release.",
                   act([](SketchEngine& e, const Json& a) { e.pointerUp(pointerInput(a)); }),
                   fields, "void", eventType});
    ops.push_back({"pointerCancel", pointer, "A cancelled pointer.",
                   act([](SketchEngine& e, const Json& a) { e.pointerCancel(pointerInput(a)); }),
                   fields, "void", eventType});
    ops.push_back({"frame",
                   {optional("time", "number")},
                   "Runs the display frame callbacks (at a time on the page's clock).",
                   act([](SketchEngine& e, const Json& a) {
                       // Only a ManualFrameScheduler can be stepped from outside. With another
                       // scheduler the cast gives null and the operation does nothing, without an
                       // error.
                       if (auto* manual = dynamic_cast<ManualFrameScheduler*>(&e.scheduler())) {
                           // A missing time is passed on as nullopt and not as 0, since 0 would be
                           // a real time on the clock.
                           manual->runFrame(a.contains("time") ? std::optional(num(a, "time"))
                                                               : std::nullopt);
                       }
                   })});
}

}  // namespace

// Appends three groups to the caller's list and leaves the entries already there alone. A new
// group of stroke operations has to be called from here to be registered.
void addStrokeOperations(OperationList& operations) {
    addStrokeLifeOperations(operations);
    addBrushOperations(operations);
    addPointerOperations(operations);
}

}  // namespace quillmoth::engine::operations
