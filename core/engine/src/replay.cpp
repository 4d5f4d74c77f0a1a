#include "quillmoth/engine/replay.hpp"

#include <sstream>

#include "quillmoth/brush/cpu_compositor.hpp"
#include "quillmoth/brush/json_reader.hpp"
#include "quillmoth/engine/content_format.hpp"
#include "quillmoth/engine/tools/replay_tools.hpp"
#include "replay_fill_liquify.hpp"

namespace quillmoth::engine {

namespace {

// Fails the current line; the caller adds the line number.
[[noreturn]] void fail(const std::string& message) {
    throw std::invalid_argument(message);
}

bool matchesType(const nlohmann::json& value, const std::string& type) {
    if (type == "string") return value.is_string();
    if (type == "number") return value.is_number();
    if (type == "boolean") return value.is_boolean();
    if (type == "array") return value.is_array();
    if (type == "object") return value.is_object();
    if (type == "rgb") {
        return value.is_array() && value.size() == 3 &&
               std::all_of(value.begin(), value.end(),
                           [](const nlohmann::json& c) { return c.is_number(); });
    }
    return false;
}

void checkArguments(const ReplayOperation& operation, const nlohmann::json& line) {
    for (const auto& item : line.items()) {
        const std::string& key = item.key();
        const nlohmann::json& value = item.value();
        if (key == "op") continue;
        const auto spec = std::find_if(operation.arguments.begin(), operation.arguments.end(),
                                       [&key](const ReplayArgument& a) { return a.name == key; });
        if (spec == operation.arguments.end()) {
            fail(operation.name + ": unknown argument '" + key + "'");
        }
        if (!matchesType(value, spec->type)) {
            fail(operation.name + ": argument '" + key + "' must be a " + spec->type);
        }
    }
    for (const auto& argument : operation.arguments) {
        if (argument.required && !line.contains(argument.name)) {
            fail(operation.name + ": missing argument '" + argument.name + "'");
        }
    }
}

std::string str(const nlohmann::json& args, const char* name) {
    return args.at(name).get<std::string>();
}
double num(const nlohmann::json& args, const char* name, double fallback = 0) {
    return args.contains(name) ? args.at(name).get<double>() : fallback;
}

// Runs an asynchronous operation and turns its failure into a replay error.
void awaitCompletion(const std::string& name, const std::function<void(Completion)>& start) {
    bool finished = false;
    std::optional<std::string> error;
    start([&finished, &error](std::optional<std::string> e) {
        finished = true;
        error = std::move(e);
    });
    if (!finished) fail(name + ": did not finish");
    if (error) fail(name + ": " + *error);
}

ImportedImage importedImage(const nlohmann::json& args) {
    return {str(args, "imageDataUrl"), num(args, "imageWidth"), num(args, "imageHeight")};
}

using AddOperation = std::function<void(std::string, std::vector<ReplayArgument>,
                                        std::function<void(SketchEngine&, const nlohmann::json&)>)>;

// A point of a script: {x, y} with optional pressure (1) and time (0).
brush::StrokePoint strokePoint(const nlohmann::json& p, const std::string& where) {
    const auto number = [&p](const char* key) { return p.contains(key) && p.at(key).is_number(); };
    if (!p.is_object() || !number("x") || !number("y")) {
        fail(where + " must be an object with numbers x and y");
    }
    brush::StrokePoint point;
    point.x = p.at("x").get<double>();
    point.y = p.at("y").get<double>();
    point.pressure = number("pressure") ? p.at("pressure").get<double>() : 1.0;
    point.time = number("time") ? p.at("time").get<double>() : 0.0;
    return point;
}

PointerInput pointerInput(const nlohmann::json& a) {
    PointerInput event;
    event.x = num(a, "x");
    event.y = num(a, "y");
    event.pointerType = a.value("pointerType", std::string("mouse"));
    if (a.contains("pressure")) event.pressure = num(a, "pressure");
    event.button = static_cast<int>(num(a, "button", 0));
    event.buttons = static_cast<int>(num(a, "buttons", 1));
    event.time = num(a, "time");
    return event;
}

std::vector<PointerSample> pointerSamples(const nlohmann::json& a, const std::string& op) {
    std::vector<PointerSample> samples;
    if (!a.contains("coalesced")) return samples;
    const auto& list = a.at("coalesced");
    for (std::size_t i = 0; i < list.size(); ++i) {
        const auto& item = list[i];
        const std::string where = op + ": coalesced[" + std::to_string(i) + "]";
        const brush::StrokePoint p = strokePoint(item, where);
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

void addStrokeOperations(const AddOperation& add) {
    using A = ReplayArgument;
    add("beginStroke",
        {{"x", "number"},
         {"y", "number"},
         {"pressure", "number", false},
         {"time", "number", false},
         {"pointerType", "string", false}},
        [](SketchEngine& e, const auto& a) {
            e.beginStroke(strokePoint(a, "beginStroke"),
                          a.value("pointerType", std::string("mouse")));
        });
    add("addStrokePoints", {{"points", "array"}}, [](SketchEngine& e, const auto& a) {
        std::vector<brush::StrokePoint> points;
        const auto& list = a.at("points");
        for (std::size_t i = 0; i < list.size(); ++i) {
            points.push_back(
                strokePoint(list[i], "addStrokePoints: points[" + std::to_string(i) + "]"));
        }
        e.addStrokePoints(points);
    });
    add("endStroke", {}, [](SketchEngine& e, const auto&) { e.endStroke(); });
    add("cancelStroke", {}, [](SketchEngine& e, const auto&) { e.cancelStroke(); });
    add("setStabilizeAmount", {{"value", "number"}},
        [](SketchEngine& e, const auto& a) { e.setStabilizeAmount(num(a, "value")); });
    add("setMirror", {{"mode", "string"}, {"x", "number"}, {"y", "number"}},
        [](SketchEngine& e, const auto& a) {
            e.setMirror(str(a, "mode"), num(a, "x"), num(a, "y"));
        });
    add("setBrush",
        {{"definition", "object"},
         {"stampImageDataUrl", "string", false},
         {"grainImageDataUrl", "string", false}},
        [](SketchEngine& e, const auto& a) {
            const std::string stamp = a.value("stampImageDataUrl", std::string());
            const std::string grain = a.value("grainImageDataUrl", std::string());
            const auto given = [](const std::string& url) {
                return url.empty() ? std::nullopt : std::optional<std::string_view>(url);
            };
            e.setBrush(brush::OrderedJson::parse(a.at("definition").dump()), given(stamp),
                       given(grain));
        });
    add("clearBrush", {}, [](SketchEngine& e, const auto&) { e.clearBrush(); });
    add("applyCollabStroke", {{"event", "string"}, {"payload", "object"}},
        [](SketchEngine& e, const auto& a) {
            e.applyCollabStroke(str(a, "event"), a.at("payload"));
        });
    const std::vector<A> pointer{{"x", "number"},
                                 {"y", "number"},
                                 {"pointerType", "string", false},
                                 {"pressure", "number", false},
                                 {"button", "number", false},
                                 {"buttons", "number", false},
                                 {"time", "number", false}};
    std::vector<A> move = pointer;
    move.push_back({"coalesced", "array", false});
    add("pointerDown", pointer,
        [](SketchEngine& e, const auto& a) { e.pointerDown(pointerInput(a)); });
    add("pointerMove", move, [](SketchEngine& e, const auto& a) {
        const std::vector<PointerSample> samples = pointerSamples(a, "pointerMove");
        e.pointerMove(pointerInput(a), samples);
    });
    add("pointerUp", pointer, [](SketchEngine& e, const auto& a) { e.pointerUp(pointerInput(a)); });
    add("pointerCancel", pointer,
        [](SketchEngine& e, const auto& a) { e.pointerCancel(pointerInput(a)); });
    add("frame", {{"time", "number", false}}, [](SketchEngine& e, const auto& a) {
        if (auto* manual = dynamic_cast<ManualFrameScheduler*>(&e.scheduler())) {
            manual->runFrame(a.contains("time") ? std::optional(num(a, "time")) : std::nullopt);
        }
    });
}

std::vector<ReplayOperation> buildOperations() {
    using A = ReplayArgument;
    const A layerId{"layerId", "string"};
    std::vector<ReplayOperation> ops;
    const auto add = [&ops](std::string name, std::vector<A> arguments,
                            std::function<void(SketchEngine&, const nlohmann::json&)> run) {
        ops.push_back({std::move(name), std::move(arguments), std::move(run)});
    };
    add("addLayer", {}, [](SketchEngine& e, const auto&) { e.addLayer(); });
    add("removeLayer", {layerId},
        [](SketchEngine& e, const auto& a) { e.removeLayer(str(a, "layerId")); });
    add("toggleLayerVisibility", {layerId},
        [](SketchEngine& e, const auto& a) { e.toggleLayerVisibility(str(a, "layerId")); });
    add("renameLayer", {layerId, {"name", "string"}},
        [](SketchEngine& e, const auto& a) { e.renameLayer(str(a, "layerId"), str(a, "name")); });
    add("reorderLayer", {layerId, {"targetLayerId", "string"}}, [](SketchEngine& e, const auto& a) {
        e.reorderLayer(str(a, "layerId"), str(a, "targetLayerId"));
    });
    add("setLayerOpacity", {layerId, {"value", "number"}, {"gesture", "boolean", false}},
        [](SketchEngine& e, const auto& a) {
            e.setLayerOpacity(str(a, "layerId"), num(a, "value"), a.value("gesture", false));
        });
    add("setActiveLayer", {layerId},
        [](SketchEngine& e, const auto& a) { e.setActiveLayer(str(a, "layerId")); });
    add("clearAll", {}, [](SketchEngine& e, const auto&) { e.clearAll(); });
    const std::vector<A> image{{"imageDataUrl", "string"},
                               {"imageWidth", "number", false},
                               {"imageHeight", "number", false}};
    add("addReference", image, [](SketchEngine& e, const auto& a) {
        awaitCompletion("addReference",
                        [&](Completion done) { e.addReference(importedImage(a), done); });
    });
    add("beginReferenceTransform", {layerId},
        [](SketchEngine& e, const auto& a) { e.beginReferenceTransform(str(a, "layerId")); });
    add("updateReferencePlacement",
        {layerId, {"x1", "number"}, {"y1", "number"}, {"x2", "number"}, {"y2", "number"}},
        [](SketchEngine& e, const auto& a) {
            e.updateReferencePlacement(str(a, "layerId"),
                                       {num(a, "x1"), num(a, "y1"), num(a, "x2"), num(a, "y2")});
        });
    add("commitReferenceTransform", {},
        [](SketchEngine& e, const auto&) { e.commitReferenceTransform(); });
    add("applyReference", image, [](SketchEngine& e, const auto& a) {
        awaitCompletion("applyReference",
                        [&](Completion done) { e.applyReference(importedImage(a), done); });
    });
    add("rememberPreTextActiveLayer", {},
        [](SketchEngine& e, const auto&) { e.rememberPreTextActiveLayer(); });
    add("rememberPreShapeActiveLayer", {},
        [](SketchEngine& e, const auto&) { e.rememberPreShapeActiveLayer(); });
    add("restoreActiveLayerAfterText", {},
        [](SketchEngine& e, const auto&) { e.restoreActiveLayerAfterText(); });
    add("restoreActiveLayerAfterShape", {},
        [](SketchEngine& e, const auto&) { e.restoreActiveLayerAfterShape(); });
    add("loadDocument", {{"content", "string"}}, [](SketchEngine& e, const auto& a) {
        awaitCompletion("loadDocument",
                        [&](Completion done) { e.loadDocument(str(a, "content"), done); });
    });
    add("serializeDocument", {}, [](SketchEngine& e, const auto&) { (void)e.serializeDocument(); });
    add("undo", {}, [](SketchEngine& e, const auto&) { e.undo(); });
    add("redo", {}, [](SketchEngine& e, const auto&) { e.redo(); });
    add("commitVectorTransform", {},
        [](SketchEngine& e, const auto&) { e.commitVectorTransform(); });
    add("requestRender", {}, [](SketchEngine& e, const auto&) { e.requestRender(); });
    add("compositeCanvas", {}, [](SketchEngine& e, const auto&) { (void)e.compositeCanvas(); });
    add("exportBlob", {{"type", "string"}},
        [](SketchEngine& e, const auto& a) { (void)e.exportBlob(str(a, "type")); });
    add("layerPixelsDataUrl", {layerId},
        [](SketchEngine& e, const auto& a) { (void)e.layerPixelsDataUrl(str(a, "layerId")); });
    add("setTool",
        {{"tool", "string", false},
         {"colorRgb", "rgb", false},
         {"brushSize", "number", false},
         {"opacity", "number", false},
         {"hardness", "number", false}},
        [](SketchEngine& e, const auto& a) {
            if (a.contains("tool")) e.tool = str(a, "tool");
            if (a.contains("colorRgb")) {
                for (std::size_t i = 0; i < 3; ++i) {
                    e.colorRgb[i] = static_cast<int>(a.at("colorRgb")[i].template get<double>());
                }
            }
            e.brushSize = num(a, "brushSize", e.brushSize);
            e.opacity = num(a, "opacity", e.opacity);
            e.hardness = num(a, "hardness", e.hardness);
        });
    addStrokeOperations(add);
    addToolReplayOperations(add);
    return ops;
}

}  // namespace

const std::vector<ReplayOperation>& replayOperations() {
    static const std::vector<ReplayOperation> operations = [] {
        std::vector<ReplayOperation> ops = buildOperations();
        addFillAndLiquifyOperations(ops);
        return ops;
    }();
    return operations;
}

std::string replayOperationsHelp() {
    std::ostringstream out;
    for (const auto& operation : replayOperations()) {
        out << "  " << operation.name;
        for (const auto& argument : operation.arguments) {
            out << ' ' << (argument.required ? "" : "[") << argument.name << ':' << argument.type
                << (argument.required ? "" : "]");
        }
        out << '\n';
    }
    return out.str();
}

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
    const auto& operations = replayOperations();
    const auto operation = std::find_if(operations.begin(), operations.end(),
                                        [&op](const ReplayOperation& o) { return o.name == *op; });
    if (operation == operations.end()) {
        throw ReplayError(where + "unknown operation '" + op->get<std::string>() + "'");
    }
    try {
        checkArguments(*operation, parsed);
        operation->run(*engine_, parsed);
    } catch (const std::exception& error) {
        throw ReplayError(where + error.what());
    }
    // A held or gliding liquify stroke asks for a frame every frame: its time passes only
    // through `frame` lines.
    if (engine_->liquifyRunning()) {
        scheduler_.runSoonTasks();
    } else {
        scheduler_.drain();
    }
}

void ReplaySession::run(std::string_view script) {
    std::size_t number = 0;
    std::size_t start = 0;
    while (start <= script.size()) {
        const std::size_t end = std::min(script.find('\n', start), script.size());
        std::string_view line = script.substr(start, end - start);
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
    return png ? std::move(*png) : std::vector<std::uint8_t>{};
}

ReplayResult replay(std::string_view script, int width, int height, std::uint64_t seed) {
    ReplaySession session(width, height, seed);
    session.run(script);
    return {session.compositePng(), session.engine().serializeDocument(), session.report()};
}

}  // namespace quillmoth::engine
