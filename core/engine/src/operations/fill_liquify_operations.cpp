// The flood fill and liquify.
#include <stdexcept>
#include <string>

#include "operation_families.hpp"
#include "quillmoth/engine/sketch_engine.hpp"

namespace quillmoth::engine::operations {

namespace {

// The lookup throws on a missing name, so this suits required arguments and those with a default,
// which operationArguments fills in; one declared with optional needs another way of reading.
double num(const Json& a, const char* name) {
    return a.at(name).get<double>();
}

// x and y are left out, since the engine takes them beside the stamp. An unknown mode throws
// before anything is applied.
tools::LiquifyStamp liquifyStamp(const Json& a) {
    const auto mode = a.at("mode").get<std::string>();
    const auto parsed = tools::liquifyModeFromId(mode);
    if (!parsed) throw std::invalid_argument("applyLiquify: unknown mode '" + mode + "'");
    tools::LiquifyStamp stamp;
    stamp.mode = *parsed;
    stamp.radius = num(a, "radius");
    stamp.pressure = num(a, "pressure");
    stamp.distortion = num(a, "distortion");
    stamp.pointerPressure = num(a, "pointerPressure");
    stamp.amount = num(a, "amount");
    stamp.dirX = num(a, "dirX");
    stamp.dirY = num(a, "dirY");
    return stamp;
}

// Starts from the current settings and overwrites just what was given: {"size": 40} changes the
// size and keeps mode, pressure, distortion and momentum. Nothing reaches the engine here, so an
// unknown mode throws with the old settings still in force.
LiquifySettings liquifySettings(const LiquifySettings& current, const Json& a) {
    LiquifySettings settings = current;
    // The mode needs its own branch because its text has to be parsed and may be refused; the
    // numbers below can use value with a fallback.
    if (a.contains("mode")) {
        const auto mode = a.at("mode").get<std::string>();
        const auto parsed = tools::liquifyModeFromId(mode);
        if (!parsed) throw std::invalid_argument("setLiquifySettings: unknown mode '" + mode + "'");
        settings.mode = *parsed;
    }
    settings.size = a.value("size", settings.size);
    settings.pressure = a.value("pressure", settings.pressure);
    settings.distortion = a.value("distortion", settings.distortion);
    settings.momentum = a.value("momentum", settings.momentum);
    return settings;
}

void addFillOperations(OperationList& ops) {
    ops.push_back({"performFill",
                   {required("layerId", "string"), required("x", "number"), required("y", "number"),
                    required("isBackground", "boolean")},
                   "Floods the layer at (floor(x), floor(y)) with the current colour: one step and "
                   "a fill:apply event when pixels changed; false for a missing, text or shape "
                   "layer.",
                   [](SketchEngine& e, const Json& a) -> Json {
                       // Answers the engine's own boolean, so it is not wrapped in act, which
                       // would turn the answer into null.
                       return e.performFill(a.at("layerId").get<std::string>(), num(a, "x"),
                                            num(a, "y"), a.at("isBackground").get<bool>());
                   },
                   PageCall::positional,
                   "boolean"});
}

void addLiquifyOperations(OperationList& ops) {
    const auto positional = PageCall::positional;
    // Default-built to lend its field values as the fallbacks below, so the defaults have one home
    // in LiquifyStamp; it is never applied itself.
    const tools::LiquifyStamp stamp;
    ops.push_back({"captureLiquifyBaseline",
                   {},
                   "Keeps the active layer's pixels for reconstruct, once per liquify session.",
                   act([](SketchEngine& e, const Json&) { e.captureLiquifyBaseline(); }),
                   positional});
    ops.push_back(
        {"beginLiquifyStroke",
         {},
         "Starts a liquify stroke; false when the active layer cannot be liquified (text, "
         "shape, reference or none).",
         [](SketchEngine& e, const Json&) -> Json { return e.beginLiquifyStroke(); },
         positional,
         "boolean"});
    // Everything liquifyStamp reads is either required or has a default here, so its lookups find
    // a value; a field read there needs an entry here too.
    ops.push_back(
        {"applyLiquify",
         {required("x", "number"), required("y", "number"), required("mode", "string"),
          required("radius", "number"), withDefault("pressure", "number", stamp.pressure),
          withDefault("distortion", "number", stamp.distortion),
          withDefault("pointerPressure", "number", stamp.pointerPressure),
          withDefault("amount", "number", stamp.amount), withDefault("dirX", "number", stamp.dirX),
          withDefault("dirY", "number", stamp.dirY)},
         "One liquify stamp at (x, y).",
         act([](SketchEngine& e, const Json& a) {
             e.applyLiquify(num(a, "x"), num(a, "y"), liquifyStamp(a));
         })});
    ops.push_back({"endLiquifyStroke",
                   {},
                   "Records the liquify stroke as one step (even when nothing changed).",
                   act([](SketchEngine& e, const Json&) { e.endLiquifyStroke(); }),
                   positional});
    ops.push_back({"clearLiquifySession",
                   {},
                   "Ends the liquify session.",
                   act([](SketchEngine& e, const Json&) { e.clearLiquifySession(); }),
                   positional});
    ops.push_back({"setLiquifyMode",
                   {required("enabled", "boolean")},
                   "Liquify mode: while on, presses start liquify strokes.",
                   act([](SketchEngine& e, const Json& a) {
                       e.setLiquifyMode(a.at("enabled").get<bool>());
                   })});
    ops.push_back(
        {"setLiquifySettings",
         {optional("mode", "string"), optional("size", "number"), optional("pressure", "number"),
          optional("distortion", "number"), optional("momentum", "number")},
         "The liquify panel's settings; fields left out keep their values.",
         act([](SketchEngine& e, const Json& a) {
             // Read, merge, write back: the engine gets a full set of settings each time.
             e.setLiquifySettings(liquifySettings(e.liquifySettings(), a));
         })});
}

}  // namespace

void addFillAndLiquifyOperations(OperationList& operations) {
    addFillOperations(operations);
    addLiquifyOperations(operations);
}

}  // namespace quillmoth::engine::operations
