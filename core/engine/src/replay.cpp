/*
 * Replays a script of JSON lines on a headless engine and returns what it produced. run splits the
 * script and passes the lines that are not blank to runLine, which looks up the operation, runs it
 * and then lets scheduled work finish before the next line. Errors stop the replay with the line's
 * number. replay wraps this in one call that yields the picture, the document and a report.
 */
#include "quillmoth/engine/replay.hpp"

#include "quillmoth/brush/cpu_compositor.hpp"
#include "quillmoth/brush/json_reader.hpp"
#include "quillmoth/engine/content_format.hpp"
#include "quillmoth/engine/operations.hpp"

namespace quillmoth::engine {

// The engine is handed scheduler_, decoder_ and random_, so these members must be declared ahead
// of engine_ to exist when it is built.
ReplaySession::ReplaySession(int width, int height, std::uint64_t seed,
                             raster::TextRasterizer* text)
    : random_(seed),
      engine_(std::make_unique<SketchEngine>(width, height,
                                             EnginePorts{std::make_unique<brush::CpuCompositor>(),
                                                         scheduler_, decoder_, random_, text})) {}

void ReplaySession::runLine(std::string_view line, std::size_t lineNumber) {
    const std::string where = "line " + std::to_string(lineNumber) + ": ";
    const std::optional<nlohmann::json> read = brush::readJson(line);
    if (!read || !read->is_object()) {
        throw ReplayError(where + "not a JSON object of at most " +
                          std::to_string(brush::kMaxJsonDepth) + " levels");
    }
    const nlohmann::json& parsed = *read;
    const auto op = parsed.find("op");
    if (op == parsed.end() || !op->is_string()) throw ReplayError(where + "missing \"op\"");
    const Operation* operation = findOperation(op->get<std::string>());
    if (operation == nullptr) {
        throw ReplayError(where + "unknown operation '" + op->get<std::string>() + "'");
    }
    try {
        (void)runOperation(*operation, *engine_, parsed);
    } catch (const std::exception& error) {
        // Whatever the operation threw becomes a ReplayError with the line number in front.
        throw ReplayError(where + error.what());
    }
    // A held or gliding liquify stroke asks for a frame every frame: its time passes only
    // through `frame` lines.
    if (engine_->liquifyRunning()) {
        // Draining here might never end, because each frame asks for another.
        scheduler_.runSoonTasks();
    } else {
        scheduler_.drain();
    }
}

void ReplaySession::run(std::string_view script) {
    std::size_t number = 0;
    std::size_t start = 0;
    // The <= lets a script without a final newline, or an empty one, end cleanly: "a\n" has size
    // 2, so a blank second line is read at start 2, then start becomes 3.
    while (start <= script.size()) {
        const std::size_t end = std::min(script.find('\n', start), script.size());
        std::string_view line = script.substr(start, end - start);
        // Blank lines count too, so error numbers match the script.
        ++number;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.find_first_not_of(" \t") != std::string_view::npos) runLine(line, number);
        start = end + 1;
    }
}

std::string ReplaySession::report() const {
    const SketchEngine& e = *engine_;
    OrderedJson layers = OrderedJson::array();
    for (const auto& layer : e.layers()) {
        OrderedJson item = OrderedJson::object();
        item["id"] = layer.id;
        item["name"] = layer.name;
        item["visible"] = layer.visible;
        item["opacity"] = jsonNumber(layer.opacity);
        item["isBackground"] = layer.isBackground;
        item["isReference"] = layer.isReference;
        item["isText"] = layer.isText;
        item["isShape"] = layer.isShape;
        layers.push_back(std::move(item));
    }
    OrderedJson report = OrderedJson::object();
    report["width"] = e.width();
    report["height"] = e.height();
    report["activeLayerId"] = e.activeLayerId();
    report["canUndo"] = e.canUndo();
    report["canRedo"] = e.canRedo();
    report["historyDepth"] = e.history().depth();
    report["layers"] = std::move(layers);
    return report.dump();
}

std::vector<std::uint8_t> ReplaySession::compositePng() const {
    auto png = engine_->exportBlob("png");
    // A failed export gives an empty vector, not an error.
    return png ? std::move(*png) : std::vector<std::uint8_t>{};
}

ReplayResult replay(std::string_view script, int width, int height, std::uint64_t seed) {
    ReplaySession session(width, height, seed);
    session.run(script);
    // Braced initialisers run left to right, so the picture is exported first and the report is
    // made last.
    return {session.compositePng(), session.engine().serializeDocument(), session.report()};
}

}  // namespace quillmoth::engine
