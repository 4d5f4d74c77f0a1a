// The live-session harness, as quillmoth-cli live-replay runs it, for checks under Node.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <cmath>
#include <exception>
#include <string>

#include "quillmoth/engine/live_replay.hpp"

namespace {

using emscripten::val;

// A whole number from the page, or the error the command line gives for it.
std::uint64_t wholeNumber(double value, const char* name) {
    // Infinity and NaN are turned away first, then negatives and fractions such as 2.5. The 9.0e15
    // ceiling sits just under 2^53, where a double still holds each whole number exactly, so the
    // cast below loses nothing.
    if (!std::isfinite(value) || value < 0 || std::floor(value) != value || value > 9.0e15) {
        val::global("Error").new_(std::string(name) + " must be a whole number").throw_();
    }
    return static_cast<std::uint64_t>(value);
}

// {participants, seed, runs, width?, height?} → [{identical, differingPixels}] per run.
val runLiveReplay(const std::string& script, const val& settings) {
    quillmoth::engine::LiveReplayOptions options;
    // A missing key, or a value of another type such as the string "5", quietly yields the
    // fallback; only real numbers reach wholeNumber and can raise its error.
    const auto number = [&settings](const char* key, double fallback) {
        const val v = settings[key];
        return v.isNumber() ? v.as<double>() : fallback;
    };
    options.participants =
        static_cast<std::size_t>(wholeNumber(number("participants", 3), "participants"));
    options.seed = wholeNumber(number("seed", 1), "seed");
    options.runs = static_cast<std::size_t>(wholeNumber(number("runs", 1), "runs"));
    // Large sides are clamped, not refused: 10000 becomes 8192, which also keeps the narrowing to
    // int in range. Zero passes through unchanged.
    options.width = static_cast<int>(std::min(wholeNumber(number("width", 128), "width"), 8192ULL));
    options.height =
        static_cast<int>(std::min(wholeNumber(number("height", 96), "height"), 8192ULL));
    std::vector<quillmoth::engine::LiveRunResult> results;
    // Engine exceptions are rethrown as JavaScript Errors, so the page can read their message.
    try {
        results = quillmoth::engine::runLiveReplay(script, options);
    } catch (const std::exception& error) {
        val::global("Error").new_(std::string(error.what())).throw_();
    }
    val out = val::array();
    // Entries keep the order of the engine's results.
    for (const auto& result : results) {
        val item = val::object();
        item.set("identical", result.identical);
        item.set("differingPixels", static_cast<double>(result.differingPixels));
        out.call<void>("push", item);
    }
    return out;
}

}  // namespace

EMSCRIPTEN_BINDINGS(quillmoth_live_replay) {
    emscripten::function("runLiveReplay", &runLiveReplay);
}
