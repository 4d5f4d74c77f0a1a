/*
 * Fills a replay table with the fill and liquify operations: each entry pairs an operation name
 * with its argument list and a lambda that reads those arguments from JSON and calls the engine.
 * Two helpers build the structs that liquify calls take. One starts from a default stamp and the
 * other from the engine's current settings, so an absent optional argument leaves the starting
 * value in place. Required arguments are read with at(), which throws when the key is missing.
 */
#include "replay_fill_liquify.hpp"

#include <stdexcept>
#include <string>

namespace quillmoth::engine {

namespace {

// Only an absent key gives the fallback. A key that is present with a non-numeric value, null
// included, makes get<double>() throw.
double number(const nlohmann::json& args, const char* name, double fallback) {
    return args.contains(name) ? args.at(name).get<double>() : fallback;
}

// The mode is parsed first and has no default: an unknown one throws before the engine is called.
// With a radius of 40 and no other numbers, the stamp gets radius 40 and keeps its own defaults
// for the rest.
tools::LiquifyStamp liquifyStamp(const nlohmann::json& args) {
    const auto mode = args.at("mode").get<std::string>();
    const auto parsed = tools::liquifyModeFromId(mode);
    if (!parsed) throw std::invalid_argument("applyLiquify: unknown mode '" + mode + "'");
    tools::LiquifyStamp stamp;
    stamp.mode = *parsed;
    stamp.radius = number(args, "radius", stamp.radius);
    stamp.pressure = number(args, "pressure", stamp.pressure);
    stamp.distortion = number(args, "distortion", stamp.distortion);
    stamp.pointerPressure = number(args, "pointerPressure", stamp.pointerPressure);
    stamp.amount = number(args, "amount", stamp.amount);
    stamp.dirX = number(args, "dirX", stamp.dirX);
    stamp.dirY = number(args, "dirY", stamp.dirY);
    return stamp;
}

// Makes a partial update on a copy of the current settings. Arguments holding only a size of 30
// change the size and keep mode, pressure, distortion and momentum; an unknown mode throws with
// the engine's settings untouched.
LiquifySettings liquifySettings(const LiquifySettings& current, const nlohmann::json& args) {
    LiquifySettings settings = current;
    if (args.contains("mode")) {
        const auto mode = args.at("mode").get<std::string>();
        const auto parsed = tools::liquifyModeFromId(mode);
        if (!parsed) throw std::invalid_argument("setLiquifySettings: unknown mode '" + mode + "'");
        settings.mode = *parsed;
    }
    settings.size = number(args, "size", settings.size);
    settings.pressure = number(args, "pressure", settings.pressure);
    settings.distortion = number(args, "distortion", settings.distortion);
    settings.momentum = number(args, "momentum", settings.momentum);
    return settings;
}

}  // namespace

void addFillAndLiquifyOperations(std::vector<ReplayOperation>& operations) {
    using A = ReplayArgument;
    operations.push_back(
        {"performFill",
         {{"layerId", "string"}, {"x", "number"}, {"y", "number"}, {"isBackground", "boolean"}},
         [](SketchEngine& e, const nlohmann::json& a) {
             (void)e.performFill(a.at("layerId").get<std::string>(), a.at("x").get<double>(),
                                 a.at("y").get<double>(), a.at("isBackground").get<bool>());
         }});
    operations.push_back({"captureLiquifyBaseline", {}, [](SketchEngine& e, const nlohmann::json&) {
                              e.captureLiquifyBaseline();
                          }});
    operations.push_back({"beginLiquifyStroke", {}, [](SketchEngine& e, const nlohmann::json&) {
                              (void)e.beginLiquifyStroke();
                          }});
    // The arguments marked false may be left out; liquifyStamp() then keeps the stamp's default
    // for them.
    operations.push_back({"applyLiquify",
                          {{"x", "number"},
                           {"y", "number"},
                           {"mode", "string"},
                           {"radius", "number"},
                           A{"pressure", "number", false},
                           A{"distortion", "number", false},
                           A{"pointerPressure", "number", false},
                           A{"amount", "number", false},
                           A{"dirX", "number", false},
                           A{"dirY", "number", false}},
                          [](SketchEngine& e, const nlohmann::json& a) {
                              e.applyLiquify(a.at("x").get<double>(), a.at("y").get<double>(),
                                             liquifyStamp(a));
                          }});
    operations.push_back({"endLiquifyStroke", {}, [](SketchEngine& e, const nlohmann::json&) {
                              e.endLiquifyStroke();
                          }});
    operations.push_back({"clearLiquifySession", {}, [](SketchEngine& e, const nlohmann::json&) {
                              e.clearLiquifySession();
                          }});
    operations.push_back(
        {"setLiquifyMode", {{"enabled", "boolean"}}, [](SketchEngine& e, const nlohmann::json& a) {
             e.setLiquifyMode(a.at("enabled").get<bool>());
         }});
    operations.push_back(
        {"setLiquifySettings",
         {A{"mode", "string", false}, A{"size", "number", false}, A{"pressure", "number", false},
          A{"distortion", "number", false}, A{"momentum", "number", false}},
         [](SketchEngine& e, const nlohmann::json& a) {
             // The settings are read from the engine when the operation runs, not when the table
             // is built, so a partial change builds on the operations replayed before it.
             e.setLiquifySettings(liquifySettings(e.liquifySettings(), a));
         }});
}

}  // namespace quillmoth::engine
