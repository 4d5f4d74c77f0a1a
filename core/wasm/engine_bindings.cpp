// The document engine as the page sees it: `SketchEngine` with the engine's own operation names.
// Ports are plain JS objects (see the adapter notes); the engine never hands JS a closure, it asks
// the page to call back (`runSoonTasks`, `runFrameTasks`, `imageDecoded`).
#include <emscripten/bind.h>
#include <emscripten/emscripten.h>
#include <emscripten/val.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <exception>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "operation_bindings.hpp"
#include "quillmoth/brush/brush_images.hpp"
#include "quillmoth/brush/cpu_compositor.hpp"
#include "quillmoth/brush/gpu_compositor.hpp"
#include "quillmoth/brush/json_reader.hpp"
#include "quillmoth/brush/webgl_context.hpp"
#include "quillmoth/engine/content_format.hpp"
#include "quillmoth/engine/no_context_text_rasterizer.hpp"
#include "quillmoth/engine/random_source.hpp"
#include "quillmoth/engine/replay.hpp"
#include "quillmoth/engine/sketch_engine.hpp"
#include "quillmoth/engine/tools/snap_targets.hpp"
#include "quillmoth/raster/codec.hpp"
#include "quillmoth/raster/surface.hpp"
#include "quillmoth/raster/text.hpp"
#include "quillmoth/tools/liquify.hpp"
#include "tool_bindings.hpp"

namespace {

using emscripten::val;
using quillmoth::engine::DecodedImage;
using quillmoth::engine::EngineEvent;
using quillmoth::engine::FrameScheduler;
using quillmoth::engine::ImageDecoder;
using quillmoth::engine::SketchEngine;

// Builds an `Error` with the page's own constructor and throws it, so the page catches an ordinary
// JS error carrying the message. `[[noreturn]]` matters to `serializeDocument`, `create` and
// `replayScript`: their catch blocks end here and need no return value.
[[noreturn]] void throwJsError(const std::string& message) {
    val::global("Error").new_(message).throw_();
}

bool isCallable(const val& v) {
    return v.typeOf().as<std::string>() == "function";
}

// A missing string reaches the page as null, not undefined, while an empty string stays an empty
// string. `stringOrNone` is the way back and accepts both null and undefined as missing.
val optionalString(const std::optional<std::string>& s) {
    return s ? val(*s) : val::null();
}

// Only null and undefined count as missing. Everything else goes to the string conversion, so
// callers that may get other types, such as `setCollabBrush` for its definition, test the type
// first.
std::optional<std::string> stringOrNone(const val& v) {
    if (v.isNull() || v.isUndefined()) return std::nullopt;
    return v.as<std::string>();
}

// A JS value from JSON text: payloads and layer records cross as plain objects.
template <typename Json>
val fromJson(const Json& json) {
    // Goes through text: `dump` writes the JSON and the page's `JSON.parse` builds fresh objects,
    // so the page never shares data with the engine. JSON has no NaN or infinity; such numbers are
    // written as null.
    return val::global("JSON").call<val>("parse", json.dump());
}

// Copies a JS typed array into wasm memory in one `set` call.
std::vector<std::uint8_t> bytesFromJs(const val& array) {
    // The vector gets its final size before the view is made, because the view points straight at
    // its storage and JS fills it in place. A length of 0 gives an empty vector.
    const auto length = array["length"].as<std::size_t>();
    std::vector<std::uint8_t> bytes(length);
    // This view is valid only while wasm memory keeps its size: growth detaches it. Keep
    // allocations out of the space between making the view and the `set` call.
    val view(emscripten::typed_memory_view(bytes.size(), bytes.data()));
    view.call<void>("set", array);
    return bytes;
}

val bytesToJs(std::span<const std::uint8_t> bytes) {
    // The view is only a window for the constructor below to read through. Since the result has
    // its own buffer, callers may pass the bytes of a local or temporary picture, as
    // `compositeCanvas` and `drawTextLine` do.
    const val view(emscripten::typed_memory_view(bytes.size(), bytes.data()));
    return val::global("Uint8Array").new_(view);  // a copy that survives memory growth
}

// "Run soon" and "next display frame" through the page: tasks wait here until the page calls
// back.
class PageFrameScheduler final : public FrameScheduler {
  public:
    explicit PageFrameScheduler(val ports) : ports_(std::move(ports)) {}

    // One page request serves the whole queue: three calls before the page answers send a single
    // `requestSoon`. The task and the flag are in place before the page is called, so the request
    // never goes out for an empty queue.
    void runSoon(Task task) override {
        soon_.push_back(std::move(task));
        if (!soonRequested_) {
            soonRequested_ = true;
            ports_.call<void>("requestSoon");
        }
    }
    // Ids rise from 1 and the map is ordered by id, so the tasks of one frame run in the order
    // they were requested. As with `runSoon`, only the first waiting task sends a request to the
    // page.
    FrameId requestFrame(Task task) override {
        const FrameId id = nextId_++;
        frames_.emplace(id, std::move(task));
        if (!frameRequested_) {
            frameRequested_ = true;
            ports_.call<void>("requestFrame");
        }
        return id;
    }
    // The page's frame is called off only when nobody waits for it any more. With ids 1 and 2
    // waiting, cancelling 1 keeps the request and cancelling 2 then withdraws it. An unknown id
    // erases nothing.
    void cancelFrame(FrameId id) override {
        frames_.erase(id);
        if (frames_.empty() && frameRequested_) {
            frameRequested_ = false;
            ports_.call<void>("cancelFrame");
        }
    }
    void runSoonTasks() {
        // Drains the queue to its end, including tasks that are added by tasks running here. The
        // flag stays raised during the loop, so those additions do not send the page another
        // `requestSoon`; it drops once the queue is empty.
        while (!soon_.empty()) {
            // The task is moved out and its slot popped before it runs, so a task that calls
            // `runSoon` changes the queue without touching the one being executed.
            Task task = std::move(soon_.front());
            soon_.pop_front();
            task();
        }
        soonRequested_ = false;
    }
    // The page's clock (performance.now), the one pointer event time stamps are on.
    double frameTime() const override { return frameTime_; }
    void runFrameTasks() {
        // The clock is read once per batch, so all tasks of a frame see the same `frameTime`,
        // however long the earlier ones take.
        frameTime_ = emscripten_get_now();
        // Lowered before the tasks run: a task that asks for the following frame must find the
        // flag down, or its `requestFrame` would not reach the page and an animation would stop
        // after one step.
        frameRequested_ = false;
        // The waiting tasks are taken out as one batch. Frames requested while it runs land in the
        // emptied map and wait for the next display frame, unlike `runSoonTasks`, which also runs
        // what is added meanwhile. It also keeps the loop below from walking a map that its own
        // tasks change.
        auto due = std::exchange(frames_, {});
        for (auto& [id, task] : due) task();
    }

  private:
    val ports_;
    std::deque<Task> soon_;
    std::map<FrameId, Task> frames_;
    FrameId nextId_ = 1;
    bool soonRequested_ = false;
    bool frameRequested_ = false;
    // Stays 0 until the first `runFrameTasks`, and between frames it holds the time of the latest
    // one rather than the current time.
    double frameTime_ = 0;
};

// Images the core cannot read are decoded by the page, which answers by request id.
class PageImageDecoder final : public ImageDecoder {
  public:
    explicit PageImageDecoder(val ports) : ports_(std::move(ports)) {}

    // The callback is filed under its id before the page is asked, so the answer finds it however
    // soon it comes. The page must return the id through `imageDecoded` or `imageDecodeFailed`;
    // until then the callback stays in `pending_`.
    void decode(const std::string& dataUrl, Done done) override {
        const std::uint32_t id = nextId_++;
        pending_.emplace(id, std::move(done));
        ports_.call<void>("decode", id, dataUrl);
    }
    // Answers one request, with no image meaning failure. An id that is unknown or was answered
    // already is ignored, so each callback runs at most once even if the page reports twice.
    void resolve(std::uint32_t id, std::optional<DecodedImage> image) {
        const auto it = pending_.find(id);
        if (it == pending_.end()) return;
        // The callback leaves the table before it is called. It may then start another decode, and
        // a second answer for the same id during the call finds nothing to run.
        Done done = std::move(it->second);
        pending_.erase(it);
        done(std::move(image));
    }

  private:
    val ports_;
    std::map<std::uint32_t, Done> pending_;
    std::uint32_t nextId_ = 1;
};

// In JS the type of null is also "object", hence the second test. Arrays and typed arrays pass as
// well, which `draw` relies on when it tests the `rgba` pixels.
bool isObject(const val& v) {
    return v.typeOf().as<std::string>() == "object" && !v.isNull();
}

// Marks a number the page did not give, so that it cannot be mistaken for a real 0. In `draw` it
// also makes the range checks fail, which turns a missing field into a refused answer.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Goes by the JS type and converts nothing: undefined, null and the string "12" all give the
// fallback. NaN is of type number and is passed on as it is.
double numberOr(const val& v, double fallback) {
    return v.typeOf().as<std::string>() == "number" ? v.as<double>() : fallback;
}

// A straight colour as CSS: "rgb(r,g,b)" when opaque, else "rgba(r,g,b,alpha)" with an alpha
// precise enough that the browser's 8-bit alpha comes back unchanged.
std::string cssColor(quillmoth::raster::Rgba8 color) {
    // Room to spare: the longest opaque form, "rgb(255,255,255)", has 16 characters, and one with
    // a small alpha such as "rgba(255,255,255,0.00392157)" has 28, plus the closing zero.
    std::array<char, 48> text{};
    if (color.a == 255) {
        std::snprintf(text.data(), text.size(), "rgb(%d,%d,%d)", color.r, color.g, color.b);
    } else {
        // Six significant digits are enough for the round trip. Alpha 128 is 128 / 255, written as
        // 0.501961; times 255 that is 128.00006, which rounds back to 128.
        std::snprintf(text.data(), text.size(), "rgba(%d,%d,%d,%.6g)", color.r, color.g, color.b,
                      color.a / 255.0);
    }
    return text.data();
}

// Lines of text measured and drawn by the page with the browser's fonts. The page answers null
// when it has no drawing context: lines then measure with the fixed no-context measures and
// draw nothing, as the engine does without a page.
class PageTextRasterizer final : public quillmoth::raster::TextRasterizer {
  public:
    explicit PageTextRasterizer(val port) : port_(std::move(port)) {}

    quillmoth::raster::TextMetrics measure(const quillmoth::raster::FontSpec& font,
                                           std::string_view line) override {
        // The fields read below have the names of the browser's own `TextMetrics`, so the page can
        // answer with what `measureText` returned. The line is copied into a `std::string` because
        // that is the type embind turns into a JS string.
        const val m = port_.call<val>("measureLine", font.css(), std::string(line));
        if (!isObject(m)) return quillmoth::engine::noContextTextMetrics(font);
        return {numberOr(m["width"], kNaN), numberOr(m["actualBoundingBoxAscent"], kNaN),
                numberOr(m["actualBoundingBoxDescent"], kNaN),
                numberOr(m["fontBoundingBoxAscent"], kNaN)};
    }

    // Sends one request object to the page and takes the answer only if its box and its pixel
    // count agree. Whatever is wrong with an answer, the result is the same picture without ink,
    // so a bad reply costs a line of text but does not raise an error.
    quillmoth::raster::TextImage draw(const quillmoth::raster::FontSpec& font,
                                      std::string_view line, quillmoth::raster::Point origin,
                                      quillmoth::raster::Rgba8 color) override {
        val request = val::object();
        request.set("font", font.css());
        request.set("color", cssColor(color));
        request.set("text", std::string(line));
        request.set("x", origin.x);
        request.set("y", origin.y);
        const val answer = port_.call<val>("drawLine", request);
        const quillmoth::raster::TextImage none =
            noInk_.draw(font, line, origin, color);  // no ink, at the line's start
        if (!isObject(answer)) return none;
        const double left = numberOr(answer["left"], kNaN);
        const double top = numberOr(answer["top"], kNaN);
        const double width = numberOr(answer["width"], kNaN);
        const double height = numberOr(answer["height"], kNaN);
        // Checked while the values are still doubles: they must be whole and within range, so the
        // casts to int below are exact. NaN from a missing field fails here. Position may be
        // negative, since ink can start left of or above the origin; width and height may be 0 but
        // not less.
        if (!wholeIn(left, -kFar, kFar) || !wholeIn(top, -kFar, kFar) || !wholeIn(width, 0, kFar) ||
            !wholeIn(height, 0, kFar)) {
            return none;
        }
        // The pixel array must hold exactly four values per pixel: a box 3 wide and 2 high needs
        // 24. The product is formed in doubles, as sides up to `kFar` would overflow an int, and
        // the test comes before `bytesFromJs` copies anything.
        const val rgba = answer["rgba"];
        if (!isObject(rgba) || rgba["length"].typeOf().as<std::string>() != "number" ||
            rgba["length"].as<double>() != width * height * 4) {
            return none;
        }
        const int w = static_cast<int>(width);
        const int h = static_cast<int>(height);
        quillmoth::raster::TextImage image{{}, static_cast<int>(left), static_cast<int>(top)};
        // An answer without area, such as one for a line of spaces, is still valid: it keeps the
        // page's left and top and leaves the surface as it was default built.
        if (w > 0 && h > 0) {
            image.pixels = quillmoth::raster::Surface::from_pixels(
                w, h, bytesFromJs(rgba), quillmoth::raster::AlphaForm::straight);
        }
        return image;
    }

  private:
    // 2^28, or 268435456: inside the range of int with room for sums, and exact as a double.
    static constexpr double kFar = 1 << 28;
    // Both ends of the range are allowed. The finite test excludes NaN and the infinities;
    // comparing with the floor excludes fractions, so 12 passes and 12.5 does not.
    static bool wholeIn(double v, double low, double high) {
        return std::isfinite(v) && v == std::floor(v) && v >= low && v <= high;
    }

    val port_;
    // Supplies the answer of `draw` whenever the page's cannot be used, so the caller still gets a
    // picture placed by the same rules as without a page.
    quillmoth::engine::NoContextTextRasterizer noInk_;
};

// Unless the page gives an object here, the result is null and `create` hands the engine a null
// text port. The port itself may still answer null later for single lines, which
// `PageTextRasterizer` deals with.
std::unique_ptr<quillmoth::raster::TextRasterizer> makeTextRasterizer(const val& ports) {
    const val port = ports["textRasterizer"];
    if (!isObject(port)) return nullptr;
    return std::make_unique<PageTextRasterizer>(port);
}

// Starts from the defaults of `FontSpec` and replaces only what the page gave in the right type.
// Bold and italic need the JS value true itself: 1 or "true" count as false.
quillmoth::raster::FontSpec fontSpec(const val& font) {
    quillmoth::raster::FontSpec spec;
    if (font["family"].typeOf().as<std::string>() == "string") {
        spec.family = font["family"].as<std::string>();
    }
    spec.size = numberOr(font["size"], spec.size);
    spec.bold = font["bold"].isTrue();
    spec.italic = font["italic"].isTrue();
    return spec;
}

// Draws 64 random bits from the browser's `crypto` for each call. `getRandomValues` writes through
// the view straight into the two words, so nothing has to be copied back.
class CryptoRandomSource final : public quillmoth::engine::RandomSource {
  public:
    std::uint64_t next64() override {
        std::array<std::uint32_t, 2> words{};
        val view(emscripten::typed_memory_view(words.size(), words.data()));
        val::global("crypto").call<void>("getRandomValues", view);
        // The first word becomes the upper half. It is widened before the shift, because shifting
        // a 32-bit value by 32 is undefined. Words 1 and 2 give 4294967298, which is 2^32 + 2.
        return (std::uint64_t{words[0]} << 32) | words[1];
    }
};

// A number in `randomSeed` makes the sequence repeatable from run to run; anything else, a numeric
// string included, selects the browser's random source. The seed arrives as a double, so whole
// numbers are exact up to 2^53 and a fraction is dropped.
std::unique_ptr<quillmoth::engine::RandomSource> makeRandom(const val& ports) {
    const val seed = ports["randomSeed"];
    if (seed.typeOf().as<std::string>() == "number") {
        return std::make_unique<quillmoth::engine::SeededRandomSource>(
            static_cast<std::uint64_t>(seed.as<double>()));
    }
    return std::make_unique<CryptoRandomSource>();
}

// The `canvas` port is a string that is handed to the WebGL context, not a canvas element. Without
// it the layers are composited on the CPU. It is called inside the try block of `create`, so an
// exception from setting up the context reaches the page as a JS error.
std::unique_ptr<quillmoth::brush::LayerCompositor> makeCompositor(const val& ports) {
    const val canvas = ports["canvas"];
    if (canvas.isNull() || canvas.isUndefined()) {
        return std::make_unique<quillmoth::brush::CpuCompositor>();
    }
    return std::make_unique<quillmoth::brush::GpuCompositor>(
        std::make_unique<quillmoth::brush::WebGlContext>(canvas.as<std::string>()));
}

// All three fields are required, with no fallback. The size is taken from the page as given and is
// not compared with the picture in the data URL here.
quillmoth::engine::ImportedImage importedImage(const val& image) {
    return {image["imageDataUrl"].as<std::string>(), image["imageWidth"].as<double>(),
            image["imageHeight"].as<double>()};
}

// Turns the page's optional callback into an engine completion: it gets null on success and the
// message as a plain string, not an `Error`, on failure. A value that is not a function gives an
// empty completion. The callback is moved into the lambda, which keeps it alive until the
// operation ends.
quillmoth::engine::Completion completion(val done) {
    if (!isCallable(done)) return {};
    return [done = std::move(done)](std::optional<std::string> error) {
        done(error ? val(*error) : val::null());
    };
}

// A value that is not a function becomes an empty `std::function`. This is how the page takes a
// listener away: assigning null to an `on...` property hands the engine an empty one through
// `listen`.
std::function<void()> jsCallback(val fn) {
    if (!isCallable(fn)) return {};
    return [fn = std::move(fn)]() { fn(); };
}

// Owns the page adapters and the engine built on them.
class WasmSketchEngine {
  public:
    // Members are built in the order they are declared at the end of the class, whatever the order
    // here. `create` uses the scheduler, decoder, random source and rasterizer, so all of them
    // must be declared before `engine_`. `callbacks_` comes after it and does not exist yet while
    // `create` runs.
    WasmSketchEngine(int width, int height, val ports)
        : scheduler_(ports["scheduler"]),
          decoder_(ports["imageDecoder"]),
          random_(makeRandom(ports)),
          text_(makeTextRasterizer(ports)),
          engine_(create(width, height, ports)) {}

    // The engine itself, for the operation groups bound from their own files.
    SketchEngine& engine() { return *engine_; }
    const SketchEngine& engine() const { return *engine_; }

    // ---- state ----
    int width() const { return engine_->width(); }
    int height() const { return engine_->height(); }
    val layers() const {
        // Each read builds a new array of new records, so changing it does nothing to the layers
        // and two reads never give the same array. Code that needs several fields should read the
        // property once.
        val list = val::array();
        for (const auto& layer : engine_->layers()) list.call<void>("push", layerObject(layer));
        return list;
    }
    std::string activeLayerId() const { return engine_->activeLayerId(); }
    val activeLayer() const {
        const auto* layer = engine_->activeLayer();
        return layer ? layerObject(*layer) : val::null();
    }
    int layerCounter() const { return engine_->layerCounter(); }
    bool canUndo() const { return engine_->canUndo(); }
    bool canRedo() const { return engine_->canRedo(); }
    bool isDrawing() const { return engine_->isDrawing(); }
    bool collabActive() const { return engine_->collabActive(); }
    double historyDepth() const { return static_cast<double>(engine_->history().depth()); }

    std::string tool() const { return engine_->tool(); }
    void setTool(std::string value) { engine_->setTool(std::move(value)); }
    val colorRgb() const {
        val rgb = val::array();
        for (const int c : engine_->colorRgb()) rgb.call<void>("push", c);
        return rgb;
    }
    void setColorRgb(val rgb) {
        // Exactly three elements are read, whatever the length of the array, and all are converted
        // before the engine is told, so it receives the colour in one step.
        std::array<int, 3> next{};
        for (std::size_t i = 0; i < 3; ++i) next[i] = rgb[i].as<int>();
        engine_->setColorRgb(next);
    }
    double brushSize() const { return engine_->brushSize(); }
    void setBrushSize(double v) { engine_->setBrushSize(v); }
    double opacity() const { return engine_->opacity(); }
    void setOpacity(double v) { engine_->setOpacity(v); }
    double hardness() const { return engine_->hardness(); }
    void setHardness(double v) { engine_->setHardness(v); }
    val brushId() const { return optionalString(engine_->brushId()); }
    void setBrushId(val v) { engine_->setBrushId(stringOrNone(v)); }
    val selectedTextLayerId() const { return optionalString(engine_->selectedTextLayerId()); }
    val selectedShapeLayerId() const { return optionalString(engine_->selectedShapeLayerId()); }
    val collabUserId() const { return optionalString(engine_->collabUserId()); }
    void setCollabUserId(val v) { engine_->setCollabUserId(stringOrNone(v)); }

    val collabBroadcast() const { return callbacks_.collabBroadcast; }
    void setCollabBroadcast(val fn) {
        // Kept even when it is not a function, so the property reads back what was assigned. The
        // engine gets a callback only for a function and an empty one otherwise.
        callbacks_.collabBroadcast = fn;
        if (!isCallable(fn)) {
            engine_->setCollabBroadcast({});
            return;
        }
        // The lambda holds its own handle on the function and does not look at the stored
        // property. The engine therefore calls the function it was given here until this setter
        // replaces it. The payload crosses as a fresh plain object that the page may keep or
        // change.
        engine_->setCollabBroadcast([fn](const std::string& event, const nlohmann::json& payload) {
            fn(event, fromJson(payload));
        });
    }
    val onLayersChanged() const { return callbacks_.layers; }
    void setOnLayersChanged(val fn) { listen(EngineEvent::layersChanged, callbacks_.layers, fn); }
    val onHistoryChanged() const { return callbacks_.history; }
    void setOnHistoryChanged(val fn) {
        listen(EngineEvent::historyChanged, callbacks_.history, fn);
    }
    val onSelectionChanged() const { return callbacks_.selection; }
    void setOnSelectionChanged(val fn) {
        listen(EngineEvent::selectionChanged, callbacks_.selection, fn);
    }
    val onDirty() const { return callbacks_.dirty; }
    void setOnDirty(val fn) { listen(EngineEvent::dirty, callbacks_.dirty, fn); }
    val onToolStateChanged() const { return callbacks_.toolState; }
    void setOnToolStateChanged(val fn) {
        listen(EngineEvent::toolStateChanged, callbacks_.toolState, fn);
    }

    // ---- operations ----
    void addReference(val image, val done) {
        engine_->addReference(importedImage(image), completion(std::move(done)));
    }
    void updateReferencePlacement(std::string id, val box) {
        // A corner that is not a number is left out of the arguments, not sent as 0 or null, so
        // the named operation can tell a missing corner from a given one. The call takes the same
        // route by name as `addStrokePoints` and `pointerMove`.
        nlohmann::json arguments = {{"layerId", id}};
        for (const char* corner : {"x1", "y1", "x2", "y2"}) {
            if (box[corner].isNumber()) arguments[corner] = box[corner].as<double>();
        }
        quillmoth::wasm::runTableOperation(*engine_, "updateReferencePlacement", arguments);
    }
    void applyReference(val image, val done) {
        engine_->applyReference(importedImage(image), completion(std::move(done)));
    }

    std::string serializeDocument() const {
        // A C++ exception would reach the page without a readable message, so its text is thrown
        // again as a JS `Error`. `setBrush`, `create` and `replayScript` do the same.
        try {
            return engine_->serializeDocument();
        } catch (const std::exception& error) {
            throwJsError(error.what());
        }
    }
    void loadDocument(std::string content, val done) {
        engine_->loadDocument(content, completion(std::move(done)));
    }

    // ---- fill and liquify ----
    void applyCollabFill(val payload) {
        engine_->applyCollabFill(quillmoth::wasm::tool_ops::jsonFromJs(payload));
    }
    // Stamp parameters as a plain object; an unknown mode is ignored like any invalid request.
    void applyLiquify(double x, double y, val params) {
        // Parameters that are not an object, or whose mode is not a string, are dropped without an
        // error. The type is tested first because converting another value to a string would fail.
        if (!isObject(params) || params["mode"].typeOf().as<std::string>() != "string") return;
        const auto mode = quillmoth::tools::liquifyModeFromId(params["mode"].as<std::string>());
        if (!mode) return;
        // Starts from the stamp's own defaults; each field below replaces its default only if the
        // page gave a number. This differs from `setLiquifySettings`, where missing fields keep
        // the values currently in force.
        quillmoth::tools::LiquifyStamp stamp;
        stamp.mode = *mode;
        stamp.radius = numberOr(params["radius"], stamp.radius);
        stamp.pressure = numberOr(params["pressure"], stamp.pressure);
        stamp.distortion = numberOr(params["distortion"], stamp.distortion);
        stamp.pointerPressure = numberOr(params["pointerPressure"], stamp.pointerPressure);
        stamp.amount = numberOr(params["amount"], stamp.amount);
        stamp.dirX = numberOr(params["dirX"], stamp.dirX);
        stamp.dirY = numberOr(params["dirY"], stamp.dirY);
        engine_->applyLiquify(x, y, stamp);
    }

    val compositeCanvas() const {
        // The picture is held in a local while its size and bytes are read, and the bytes are
        // copied on the way out, so the page may keep the result while drawing goes on.
        const auto composite = engine_->compositeCanvas();
        val result = val::object();
        result.set("width", composite.width());
        result.set("height", composite.height());
        result.set("pixels", bytesToJs(composite.bytes()));
        return result;
    }
    val exportBlob(std::string type) const {
        // Null tells the page that the engine produced no bytes for this type; otherwise the page
        // gets a copy of its own.
        const auto bytes = engine_->exportBlob(type);
        return bytes ? bytesToJs(*bytes) : val::null();
    }
    std::string layerPixelsDataUrl(std::string id) const { return engine_->layerPixelsDataUrl(id); }
    // The JPEG data URL a save stores beside the content.
    std::string sketchThumbnail() const {
        return quillmoth::engine::sketchThumbnail(engine_->compositeCanvas());
    }
    double decodedImageCount() const { return static_cast<double>(engine_->decodedImageCount()); }
    // Unlike `compositeCanvas`, this returns a view straight onto the layer's pixels in wasm
    // memory, without a copy. The page has to read or copy it before its next call into the
    // module: memory growth detaches the view, and drawing changes what it shows. An unknown id
    // gives null.
    val layerPixels(std::string id) const {
        const auto* layer = engine_->findLayer(id);
        if (layer == nullptr) return val::null();
        const auto bytes = layer->canvas->bytes();
        return val(emscripten::typed_memory_view(bytes.size(), bytes.data()));
    }
    val readDisplayPixels() {
        // Null when the engine has no compositor. The method is not const because reading goes
        // through the mutable compositor.
        auto* compositor = engine_->compositor();
        if (compositor == nullptr) return val::null();
        return bytesToJs(compositor->readDisplayPixels());
    }
    void destroy() { engine_->destroy(); }

    // ---- the text port as text layers use it (for checks of the page's text drawing) ----
    val measureTextLine(val font, std::string line) {
        // Asks the rasterizer the engine itself holds, so the numbers are those text layers get,
        // including the fixed measures used when the page has no drawing context. Fields that the
        // page left out arrive as NaN.
        const auto m = engine_->textRasterizer().measure(fontSpec(font), line);
        val result = val::object();
        result.set("width", m.width);
        result.set("ascent", m.ascent);
        result.set("descent", m.descent);
        result.set("fontAscent", m.font_ascent);
        return result;
    }
    val drawTextLine(val font, std::string line, double x, double y, val color) {
        // Limits a channel to 0 to 255 and drops the fraction: 300 becomes 255, -5 becomes 0 and
        // 127.9 becomes 127. A missing channel is 0, so a colour given with three elements has
        // alpha 0 and is fully transparent.
        const auto channel = [&color](int i) {
            return static_cast<std::uint8_t>(std::clamp(numberOr(color[i], 0), 0.0, 255.0));
        };
        const quillmoth::raster::Rgba8 straight{channel(0), channel(1), channel(2), channel(3)};
        const auto image = engine_->textRasterizer().draw(fontSpec(font), line, {x, y}, straight);
        val result = val::object();
        result.set("left", image.left);
        result.set("top", image.top);
        result.set("width", image.pixels.width());
        result.set("height", image.pixels.height());
        result.set("pixels", bytesToJs(image.pixels.bytes()));
        return result;
    }

    // ---- strokes and pointer input (point lists as Float64Array: x, y, pressure, time) ----
    void addStrokePoints(val flat) {
        // The list is copied out of JS in one go, then split into groups of four. The loop runs
        // only while a whole group is left: 10 numbers give two points, starting at 0 and 4, and
        // the last two numbers are ignored.
        const std::vector<double> v = emscripten::convertJSArrayToNumberVector<double>(flat);
        nlohmann::json points = nlohmann::json::array();
        for (std::size_t i = 0; i + 3 < v.size(); i += 4) {
            points.push_back(
                {{"x", v[i]}, {"y", v[i + 1]}, {"pressure", v[i + 2]}, {"time", v[i + 3]}});
        }
        quillmoth::wasm::runTableOperation(*engine_, "addStrokePoints", {{"points", points}});
    }
    double lastPressure() const { return engine_->lastPressure(); }
    void setBrush(std::string definition, val stampImageDataUrl) {
        // Parsed before the try block, so text that is not JSON gets its own message; errors from
        // the engine keep theirs. `OrderedJson` is the same type that `setCollabBrush` reads
        // brushes into.
        const auto record = quillmoth::brush::readJson<quillmoth::brush::OrderedJson>(definition);
        if (!record) throwJsError("setBrush: the definition is not JSON");
        // This string owns the characters that the `string_view` below points to, so it must live
        // until `setBrush` returns. `snapTargets`, `snapMove` and `setBrushGrain` keep a local
        // string for the same reason.
        const std::optional<std::string> stamp = stringOrNone(stampImageDataUrl);
        try {
            engine_->setBrush(*record,
                              stamp ? std::optional<std::string_view>(*stamp) : std::nullopt);
        } catch (const std::exception& error) {
            throwJsError(error.what());
        }
    }
    // A missing pressure is NaN.
    void pointerMove(val e, val coalesced) {
        // Each field is passed on only when it is a number or a string, with its type kept.
        // Undefined, null and other values leave the field out, so the operation sees it as
        // missing and not as 0.
        nlohmann::json arguments = nlohmann::json::object();
        for (const char* field :
             {"x", "y", "pointerType", "pressure", "button", "buttons", "time"}) {
            const val value = e[field];
            if (value.isNumber()) arguments[field] = value.as<double>();
            if (value.isString()) arguments[field] = value.as<std::string>();
        }
        // Null or undefined leaves `coalesced` out altogether, while an empty array is sent as an
        // empty list; the two stay distinct for the operation.
        if (!coalesced.isUndefined() && !coalesced.isNull()) {
            const std::vector<double> v =
                emscripten::convertJSArrayToNumberVector<double>(coalesced);
            nlohmann::json samples = nlohmann::json::array();
            for (std::size_t i = 0; i + 3 < v.size(); i += 4) {
                // The flat layout is that of `addStrokePoints`, with pressure third and time
                // fourth. A Float64Array cannot hold a missing value, so NaN stands in its place,
                // and such a sample is sent without a pressure field.
                nlohmann::json sample = {{"x", v[i]}, {"y", v[i + 1]}, {"time", v[i + 3]}};
                if (!std::isnan(v[i + 2])) sample["pressure"] = v[i + 2];
                samples.push_back(std::move(sample));
            }
            arguments["coalesced"] = std::move(samples);
        }
        quillmoth::wasm::runTableOperation(*engine_, "pointerMove", arguments);
    }

    // ---- modes, drags, clipboard and snapping of the select, shape, text and pen-path tools ----
    std::string selectionMode() const { return engine_->toolModes().selectionMode; }
    // Like the other tool mode setters, it only says which field to change. The lambda refers to
    // the parameter, which is fine because `changeToolModes` runs it at once and does not keep it.
    void setSelectionMode(std::string v) {
        changeToolModes([&](quillmoth::engine::ToolModes& m) { m.selectionMode = std::move(v); });
    }
    std::string shapeType() const { return engine_->toolModes().shapeType; }
    void setShapeType(std::string v) {
        changeToolModes([&](quillmoth::engine::ToolModes& m) { m.shapeType = std::move(v); });
    }
    double shapeCornerRadius() const { return engine_->toolModes().cornerRadius; }
    void setShapeCornerRadius(double v) {
        changeToolModes([&](quillmoth::engine::ToolModes& m) { m.cornerRadius = v; });
    }
    bool textBold() const { return engine_->toolModes().textBold; }
    void setTextBold(bool v) {
        changeToolModes([&](quillmoth::engine::ToolModes& m) { m.textBold = v; });
    }
    bool textItalic() const { return engine_->toolModes().textItalic; }
    void setTextItalic(bool v) {
        changeToolModes([&](quillmoth::engine::ToolModes& m) { m.textItalic = v; });
    }
    bool penPathMode() const { return engine_->penPathMode(); }
    void setPenPathMode(bool on) { engine_->setPenPathMode(on); }
    val pointerTools() const { return pointerToolsObject(engine_->pointerTools()); }
    // Reading does not take the request: it is returned again until the page calls
    // `clearTextEditRequest`. Null means none is waiting.
    val textEditRequest() const {
        const auto& r = engine_->textEditRequest();
        if (!r) return val::null();
        val out = val::object();
        out.set("layerId", r->layerId);
        out.set("selectAll", r->selectAll);
        return out;
    }
    void clearTextEditRequest() { engine_->clearTextEditRequest(); }
    val onTextEditRequested() const { return callbacks_.textEdit; }
    void setOnTextEditRequested(val fn) {
        listen(EngineEvent::textEditRequested, callbacks_.textEdit, fn);
    }
    // Names what is on the clipboard, or gives null when it is empty. Only the marquee and text
    // kinds are tested; whatever else the variant holds is reported as "shape", so a new kind of
    // clip needs a branch of its own before the last line.
    val clipboardKind() const {
        const auto& c = engine_->clipboard();
        if (!c) return val::null();
        if (std::holds_alternative<quillmoth::engine::MarqueeClip>(*c))
            return val(std::string("marquee"));
        if (std::holds_alternative<quillmoth::engine::TextClip>(*c))
            return val(std::string("text"));
        return val(std::string("shape"));
    }
    // The moving layer's id, or null while the marquee moves.
    val snapTargets(val movingLayerId) {
        const std::optional<std::string> moving = stringOrNone(movingLayerId);
        val list = val::array();
        // Without a moving layer the engine gets no id, which is the marquee case. Each target is
        // copied into a plain object with its edges and centre, so the page can keep the list
        // during a drag.
        for (const auto& b : quillmoth::engine::snapTargets(
                 *engine_, moving ? std::optional<std::string_view>(*moving) : std::nullopt)) {
            val item = val::object();
            item.set("minX", b.minX);
            item.set("maxX", b.maxX);
            item.set("minY", b.minY);
            item.set("maxY", b.maxY);
            item.set("centerX", b.centerX);
            item.set("centerY", b.centerY);
            list.call<void>("push", item);
        }
        return list;
    }
    val snapMove(val box, val movingLayerId, bool shiftHeld) {
        const std::optional<std::string> moving = stringOrNone(movingLayerId);
        // A corner or rotation that is missing or not a number counts as 0, so a box given without
        // rotation is taken as upright.
        const quillmoth::tools::TransformBox start{numberOr(box["x1"], 0), numberOr(box["y1"], 0),
                                                   numberOr(box["x2"], 0), numberOr(box["y2"], 0),
                                                   numberOr(box["rotation"], 0)};
        const auto result = engine_->snapMove(
            start, moving ? std::optional<std::string_view>(*moving) : std::nullopt, shiftHeld);
        val out = val::object();
        out.set("box", quillmoth::wasm::tool_ops::boxObject(result.box));
        val guides = val::array();
        for (const auto& g : result.guides) {
            val guide = val::object();
            // Both enums are reduced to two words: whatever is not vertical is "horizontal", and
            // whatever is not the canvas is "element". A third value in either enum would need its
            // own word here.
            const bool vertical = g.orientation == quillmoth::tools::GuideOrientation::vertical;
            const bool canvas = g.source == quillmoth::tools::GuideSource::canvas;
            guide.set("orientation", std::string(vertical ? "vertical" : "horizontal"));
            guide.set("position", g.position);
            guide.set("source", std::string(canvas ? "canvas" : "element"));
            guides.call<void>("push", guide);
        }
        out.set("guides", guides);
        return out;
    }

    // ---- liquify mode, brush grain and remote strokes ----
    // The settings (a plain object, or null to keep them) are taken before the mode switches.
    void setLiquifyMode(bool on, val settings) {
        setLiquifySettings(settings);
        engine_->setLiquifyMode(on);
    }
    bool liquifyMode() const { return engine_->liquifyMode(); }
    val liquifySettings() const {
        const quillmoth::engine::LiquifySettings& s = engine_->liquifySettings();
        // A snapshot: changing it has no effect until it is passed to `setLiquifySettings`. The
        // field names are the same in both directions, so the page can read the object, change one
        // field and hand it back.
        val out = val::object();
        out.set("mode", std::string(quillmoth::tools::liquifyModeId(s.mode)));
        out.set("size", s.size);
        out.set("pressure", s.pressure);
        out.set("distortion", s.distortion);
        out.set("momentum", s.momentum);
        return out;
    }
    val mirror() const {
        const quillmoth::engine::MirrorState& m = engine_->mirror();
        val out = val::object();
        out.set("mode", m.mode);
        out.set("x", m.x);
        out.set("y", m.y);
        return out;
    }
    // The panel's settings as a plain object; missing fields and an unknown mode keep their
    // current values.
    void setLiquifySettings(val settings) {
        if (!isObject(settings)) return;
        // Works on a copy of the current settings and hands it over in a single call, so the
        // engine never sees a half changed set. With only `size` given, the mode and the other
        // three numbers go back as they were.
        quillmoth::engine::LiquifySettings next = engine_->liquifySettings();
        if (settings["mode"].isString()) {
            const auto mode =
                quillmoth::tools::liquifyModeFromId(settings["mode"].as<std::string>());
            if (mode) next.mode = *mode;
        }
        next.size = numberOr(settings["size"], next.size);
        next.pressure = numberOr(settings["pressure"], next.pressure);
        next.distortion = numberOr(settings["distortion"], next.distortion);
        next.momentum = numberOr(settings["momentum"], next.momentum);
        engine_->setLiquifySettings(next);
    }
    void setBrushGrain(val grainImageDataUrl) {
        const std::optional<std::string> grain = stringOrNone(grainImageDataUrl);
        engine_->setBrushGrain(grain ? std::optional<std::string_view>(*grain) : std::nullopt);
    }
    // A brush of the live session by id (its record as JSON and its stamp picture, if any); a
    // null definition forgets it.
    void setCollabBrush(std::string brushId, val definition, val stampImageDataUrl) {
        // Not just null: any definition that is not a string, undefined included, forgets the
        // brush, and the stamp argument is then not looked at.
        if (!definition.isString()) {
            engine_->forgetCollabBrush(brushId);
            return;
        }
        const auto record =
            quillmoth::brush::readJson<quillmoth::brush::OrderedJson>(definition.as<std::string>());
        if (!record) throwJsError("setCollabBrush: the definition is not JSON");
        // Has to come before the stamp is read, because `rotateStamp90` in the normalized
        // definition decides whether the picture is turned.
        auto normalized = quillmoth::brush::normalizeBrushDefinition(*record);
        std::shared_ptr<const quillmoth::raster::Surface> stampImage;
        // No stamp and an empty string both leave the picture null. The try block covers just the
        // stamp, so a bad picture still lets the brush itself be registered with its definition.
        if (const auto stamp = stringOrNone(stampImageDataUrl); stamp && !stamp->empty()) {
            try {
                auto image = quillmoth::brush::loadImage(*stamp);
                // The quarter turn is done once here, and the surface is then shared as const.
                // What the engine keeps is already turned, so it must not be turned again on use.
                if (normalized.rotateStamp90) image = quillmoth::brush::rotateQuarterTurn(image);
                stampImage = std::make_shared<const quillmoth::raster::Surface>(std::move(image));
            } catch (const std::exception&) {
                // A stamp that cannot be read draws as a round tip.
            }
        }
        engine_->setCollabBrush(brushId, std::move(normalized), std::move(stampImage));
    }

    // ---- port call-backs ----
    void runSoonTasks() { scheduler_.runSoonTasks(); }
    void runFrameTasks() { scheduler_.runFrameTasks(); }
    void imageDecoded(std::uint32_t id, int width, int height, val rgba) {
        // The size is checked before the pixels are copied into wasm memory.
        if (!quillmoth::raster::image_size_allowed(width, height) ||
            rgba["length"].as<double>() != 4.0 * width * height) {
            decoder_.resolve(id, std::nullopt);
            return;
        }
        DecodedImage image{width, height, bytesFromJs(rgba)};
        // Tests the bytes that were really copied, where the test above went by the length the
        // page's object claimed. The cast comes first so that the whole product is computed as
        // `size_t`.
        if (image.rgba.size() != static_cast<std::size_t>(width) * height * 4) {
            decoder_.resolve(id, std::nullopt);
            return;
        }
        decoder_.resolve(id, std::move(image));
    }
    // Ends the request the same way as an answer with a wrong size: the waiting callback gets no
    // image and is not told the reason.
    void imageDecodeFailed(std::uint32_t id) { decoder_.resolve(id, std::nullopt); }

  private:
    // Sets the tool modes through the engine, so that it tells the page.
    template <typename Change>
    void changeToolModes(Change change) {
        // Takes a copy of all the modes, lets the caller change its one field and sets the whole
        // again. The other fields keep their values, and every such change passes through
        // `setToolModes`.
        quillmoth::engine::ToolModes modes = engine_->toolModes();
        change(modes);
        engine_->setToolModes(std::move(modes));
    }

    // Keeps the page's function (the property reads it back) and calls it on the engine's event.
    void listen(EngineEvent event, val& slot, val fn) {
        // The slot takes any value so that the page reads back what it wrote, while the engine
        // gets an empty listener for anything but a function. The listener holds its own handle
        // and does not depend on the slot.
        slot = fn;
        engine_->setListener(event, jsCallback(fn));
    }

    // The page's functions as last assigned, kept only for the property getters. They start as
    // null, so a handler that was never set reads as null and not undefined.
    struct JsCallbacks {
        val collabBroadcast = val::null();
        val layers = val::null();
        val history = val::null();
        val selection = val::null();
        val dirty = val::null();
        val textEdit = val::null();
        val toolState = val::null();
    };

    static val pointObject(quillmoth::raster::Point p) {
        val out = val::object();
        out.set("x", p.x);
        out.set("y", p.y);
        return out;
    }
    static val anchorObject(const quillmoth::tools::PixelAnchor& a) {
        val out = val::object();
        out.set("x", a.x);
        out.set("y", a.y);
        out.set("inX", a.inX);
        out.set("inY", a.inY);
        out.set("outX", a.outX);
        out.set("outY", a.outY);
        return out;
    }
    // Copies the state of the pointer tools into plain objects for one read. A drag that is not
    // going on is null, so the page can test for it without looking at its fields.
    static val pointerToolsObject(const quillmoth::engine::PointerToolState& state) {
        val out = val::object();
        // Set to null first and replaced only when there is a drag, so the key is present in each
        // result. The shape and move drags follow the same pattern.
        out.set("marqueeDrag", val::null());
        if (const auto& d = state.marqueeDrag) {
            val drag = val::object();
            drag.set("start", pointObject(d->start));
            drag.set("end", pointObject(d->end));
            drag.set("lasso", d->lasso);
            val points = val::array();
            for (const auto p : d->lassoPoints) points.call<void>("push", pointObject(p));
            drag.set("lassoPoints", points);
            out.set("marqueeDrag", drag);
        }
        out.set("shapeDrag", val::null());
        if (const auto& d = state.shapeDrag) {
            val drag = val::object();
            drag.set("start", pointObject(d->start));
            drag.set("end", pointObject(d->end));
            out.set("shapeDrag", drag);
        }
        out.set("moveDrag", val::null());
        if (const auto& d = state.moveDrag) {
            val drag = val::object();
            drag.set("layerId", d->layerId);
            drag.set("isText", d->isText);
            // Reported as dragging only when the layer was also selected beforehand. With
            // `wasSelected` false the page still gets a `moveDrag` object with the layer's id, but
            // its `dragging` is false.
            drag.set("dragging", d->dragging && d->wasSelected);
            out.set("moveDrag", drag);
        }
        // Unlike the drags, the pen path is always an object: without a path its anchors are an
        // empty array, and `placing` and `hover` are null.
        val path = val::object();
        val anchors = val::array();
        for (const auto& a : state.penPath.anchors) anchors.call<void>("push", anchorObject(a));
        path.set("anchors", anchors);
        path.set("placing",
                 state.penPath.placing ? anchorObject(*state.penPath.placing) : val::null());
        path.set("hover", state.penPath.hover ? pointObject(*state.penPath.hover) : val::null());
        out.set("penPath", path);
        return out;
    }

    // Runs while the members are still being built, so it may use only those declared before
    // `engine_`. The ports take over the compositor, but only borrow the other adapters by
    // reference or pointer; the text pointer may be null. An exception from any of this becomes a
    // JS error from the constructor.
    std::unique_ptr<SketchEngine> create(int width, int height, const val& ports) {
        try {
            return std::make_unique<SketchEngine>(
                width, height,
                quillmoth::engine::EnginePorts{makeCompositor(ports), scheduler_, decoder_,
                                               *random_, text_.get()});
        } catch (const std::exception& error) {
            throwJsError(error.what());
        }
    }

    static val layerObject(const quillmoth::engine::LayerRecord& layer) {
        // The page's record is the layer's meta JSON with two fields set on top: the thumbnail and
        // the revision. Both `layers` and `activeLayer` come through here, so a field added here
        // shows up in both.
        auto json = quillmoth::engine::layerMetaJson(layer);
        json["thumbnailUrl"] = layer.thumbnailUrl;
        json["revision"] = layer.revision;
        return fromJson(json);
    }

    // The order of these members is part of the design. They are destroyed from the last to the
    // first, so the engine goes before the adapters it refers to, and they stay valid for its
    // whole life. Keep `engine_` below the four members above it.
    PageFrameScheduler scheduler_;
    PageImageDecoder decoder_;
    std::unique_ptr<quillmoth::engine::RandomSource> random_;
    std::unique_ptr<quillmoth::raster::TextRasterizer> text_;
    std::unique_ptr<SketchEngine> engine_;
    JsCallbacks callbacks_;
};

// Stands apart from any `SketchEngine` object: it takes a script and a size, and returns the
// picture as PNG bytes together with the content and the report. The bytes are copied, so they
// outlive the local result.
val replayScript(std::string script, int width, int height) {
    try {
        const auto result = quillmoth::engine::replay(script, width, height);
        val out = val::object();
        out.set("png", bytesToJs(result.png));
        out.set("content", result.content);
        out.set("report", result.report);
        return out;
    } catch (const std::exception& error) {
        throwJsError(error.what());
    }
}

}  // namespace

EMSCRIPTEN_BINDINGS(quillmoth_engine) {
    using emscripten::class_;
    using emscripten::function;
    // Kept in a named variable because the operation groups bound from other files add their
    // methods to the same class below.
    const class_<WasmSketchEngine> engineClass("SketchEngine");
    // A property bound with a getter alone, such as `layers` or `canUndo`, is read-only for the
    // page; those with a second function can be assigned. Each read calls the C++ getter, so
    // properties that build arrays or objects do that work every time.
    engineClass.constructor<int, int, val>()
        .property("width", &WasmSketchEngine::width)
        .property("height", &WasmSketchEngine::height)
        .property("layers", &WasmSketchEngine::layers)
        .property("activeLayerId", &WasmSketchEngine::activeLayerId)
        .property("activeLayer", &WasmSketchEngine::activeLayer)
        .property("layerCounter", &WasmSketchEngine::layerCounter)
        .property("canUndo", &WasmSketchEngine::canUndo)
        .property("canRedo", &WasmSketchEngine::canRedo)
        .property("isDrawing", &WasmSketchEngine::isDrawing)
        .property("collabActive", &WasmSketchEngine::collabActive)
        .property("historyDepth", &WasmSketchEngine::historyDepth)
        .property("tool", &WasmSketchEngine::tool, &WasmSketchEngine::setTool)
        .property("colorRgb", &WasmSketchEngine::colorRgb, &WasmSketchEngine::setColorRgb)
        .property("brushSize", &WasmSketchEngine::brushSize, &WasmSketchEngine::setBrushSize)
        .property("opacity", &WasmSketchEngine::opacity, &WasmSketchEngine::setOpacity)
        .property("hardness", &WasmSketchEngine::hardness, &WasmSketchEngine::setHardness)
        .property("brushId", &WasmSketchEngine::brushId, &WasmSketchEngine::setBrushId)
        .property("selectedTextLayerId", &WasmSketchEngine::selectedTextLayerId)
        .property("selectedShapeLayerId", &WasmSketchEngine::selectedShapeLayerId)
        .property("collabUserId", &WasmSketchEngine::collabUserId,
                  &WasmSketchEngine::setCollabUserId)
        .property("collabBroadcast", &WasmSketchEngine::collabBroadcast,
                  &WasmSketchEngine::setCollabBroadcast)
        .property("onLayersChanged", &WasmSketchEngine::onLayersChanged,
                  &WasmSketchEngine::setOnLayersChanged)
        .property("onHistoryChanged", &WasmSketchEngine::onHistoryChanged,
                  &WasmSketchEngine::setOnHistoryChanged)
        .property("onSelectionChanged", &WasmSketchEngine::onSelectionChanged,
                  &WasmSketchEngine::setOnSelectionChanged)
        .property("onDirty", &WasmSketchEngine::onDirty, &WasmSketchEngine::setOnDirty)
        .property("onToolStateChanged", &WasmSketchEngine::onToolStateChanged,
                  &WasmSketchEngine::setOnToolStateChanged)
        .function("addReference", &WasmSketchEngine::addReference)
        .function("updateReferencePlacement", &WasmSketchEngine::updateReferencePlacement)
        .function("applyReference", &WasmSketchEngine::applyReference)
        .function("serializeDocument", &WasmSketchEngine::serializeDocument)
        .function("loadDocument", &WasmSketchEngine::loadDocument)
        .function("compositeCanvas", &WasmSketchEngine::compositeCanvas)
        .function("exportBlob", &WasmSketchEngine::exportBlob)
        .function("layerPixelsDataUrl", &WasmSketchEngine::layerPixelsDataUrl)
        .function("layerPixels", &WasmSketchEngine::layerPixels)
        .function("sketchThumbnail", &WasmSketchEngine::sketchThumbnail)
        .property("decodedImageCount", &WasmSketchEngine::decodedImageCount)
        .function("readDisplayPixels", &WasmSketchEngine::readDisplayPixels)
        .function("destroy", &WasmSketchEngine::destroy)
        .function("measureTextLine", &WasmSketchEngine::measureTextLine)
        .function("drawTextLine", &WasmSketchEngine::drawTextLine)
        .function("addStrokePoints", &WasmSketchEngine::addStrokePoints)
        .function("lastPressure", &WasmSketchEngine::lastPressure)
        .function("setBrush", &WasmSketchEngine::setBrush)
        .function("pointerMove", &WasmSketchEngine::pointerMove)
        .function("runSoonTasks", &WasmSketchEngine::runSoonTasks)
        .function("runFrameTasks", &WasmSketchEngine::runFrameTasks)
        .function("imageDecoded", &WasmSketchEngine::imageDecoded)
        .function("imageDecodeFailed", &WasmSketchEngine::imageDecodeFailed)
        .function("applyCollabFill", &WasmSketchEngine::applyCollabFill)
        .function("applyLiquify", &WasmSketchEngine::applyLiquify)
        .property("selectionMode", &WasmSketchEngine::selectionMode,
                  &WasmSketchEngine::setSelectionMode)
        .property("shapeType", &WasmSketchEngine::shapeType, &WasmSketchEngine::setShapeType)
        .property("shapeCornerRadius", &WasmSketchEngine::shapeCornerRadius,
                  &WasmSketchEngine::setShapeCornerRadius)
        .property("textBold", &WasmSketchEngine::textBold, &WasmSketchEngine::setTextBold)
        .property("textItalic", &WasmSketchEngine::textItalic, &WasmSketchEngine::setTextItalic)
        .property("penPathMode", &WasmSketchEngine::penPathMode, &WasmSketchEngine::setPenPathMode)
        .property("pointerTools", &WasmSketchEngine::pointerTools)
        .property("textEditRequest", &WasmSketchEngine::textEditRequest)
        .property("onTextEditRequested", &WasmSketchEngine::onTextEditRequested,
                  &WasmSketchEngine::setOnTextEditRequested)
        .property("clipboardKind", &WasmSketchEngine::clipboardKind)
        .function("clearTextEditRequest", &WasmSketchEngine::clearTextEditRequest)
        .function("snapTargets", &WasmSketchEngine::snapTargets)
        .function("snapMove", &WasmSketchEngine::snapMove)
        .function("setLiquifyMode", &WasmSketchEngine::setLiquifyMode)
        .property("liquifyMode", &WasmSketchEngine::liquifyMode)
        .property("liquifySettings", &WasmSketchEngine::liquifySettings)
        .property("mirror", &WasmSketchEngine::mirror)
        .function("setLiquifySettings", &WasmSketchEngine::setLiquifySettings)
        .function("setBrushGrain", &WasmSketchEngine::setBrushGrain)
        .function("setCollabBrush", &WasmSketchEngine::setCollabBrush);
    // These add further methods to the class registered above. Their functions get at the engine
    // through `WasmSketchEngine::engine()`.
    quillmoth::wasm::bindToolOperations(engineClass);
    quillmoth::wasm::bindTableOperations(engineClass);
    function("engineOperations", &quillmoth::wasm::operationTable);
    function("replayScript", &replayScript);
    // Limits the page checks before it allocates for a document or a decoded image.
    emscripten::constant("maxDocumentSide", quillmoth::engine::kMaxDocumentSide);
    // Given as a double, so that the page gets an ordinary number it can compare with a width
    // times a height.
    emscripten::constant("maxImagePixels", static_cast<double>(quillmoth::raster::kMaxImagePixels));
}
