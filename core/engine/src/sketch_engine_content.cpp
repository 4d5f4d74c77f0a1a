// Saving and loading the stack as sketch content.
#include <algorithm>
#include <memory>
#include <set>

#include "quillmoth/engine/content_format.hpp"
#include "quillmoth/engine/sketch_engine.hpp"
#include "quillmoth/raster/composite.hpp"

namespace quillmoth::engine {

namespace {

constexpr raster::Rgba8 kWhite{255, 255, 255, 255};

std::string textOf(const nlohmann::json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_null()) return {};
    return jsonNumber(finiteNumberOr(value, 0)).dump();
}

// Shared by the asynchronous decodes of one load: when the last one has finished, the stack is
// adopted (unless a newer load or the engine's end made it moot).
struct PendingLoad {
    std::vector<LayerRecord> layers;
    std::string activeId;
    std::size_t waiting = 0;
    std::uint64_t generation = 0;
    Completion done;
};

// Stored content from outside holds at most this many layers, and its layers at most this many
// pixels together (3 GiB of surfaces: more than the page's 4 GB memory can hold beside the
// history and the composites, so no sketch made in the page is refused). Content beyond either
// opens blank, like malformed content, and its load reports why.
constexpr std::size_t kMaxContentLayers = 1000;
constexpr double kMaxContentLayerPixels = 3.0 * 1024 * 1024 * 1024 / 4;
constexpr const char* kTooManyLayers =
    "This sketch has too many layers to open: it can have at most 1000 layers.";
constexpr const char* kLayersTooLarge =
    "This sketch is too large to open: its layers can hold at most 805,306,368 pixels together.";

// Why a stack of `count` layers of width × height cannot be made, checked before any is made.
std::optional<std::string> stackRefusal(std::size_t count, int width, int height) {
    if (count > kMaxContentLayers) return kTooManyLayers;
    if (double(count) * width * height > kMaxContentLayerPixels) return kLayersTooLarge;
    return std::nullopt;
}

}  // namespace

std::string SketchEngine::serializeDocument() const {
    return serializeLayers(layers_);
}

void SketchEngine::emptyStackForLoad() {
    dropEditingState();
    history_.clear();
    releaseAllLayers();
    activeLayerId_.clear();
}

void SketchEngine::adoptStack(std::vector<LayerRecord> layers, std::string activeId) {
    layers_ = std::move(layers);
    activeLayerId_ = std::move(activeId);
    layerCounter_ = static_cast<int>(layers_.size());
    for (auto& layer : layers_) refreshThumbnail(layer);
    notify(EngineEvent::historyChanged);
    notify(EngineEvent::layersChanged);
    requestRender();
}

void SketchEngine::loadDocument(const std::string& content, Completion done) {
    const std::uint64_t generation = ++loadGeneration_;
    const auto parsed = parseContent(content);
    const nlohmann::json* stored = parsed ? &(*parsed)["layers"] : nullptr;
    const std::optional<std::string> refusal =
        stored != nullptr ? stackRefusal(stored->size(), width(), height()) : std::nullopt;
    if (refusal) stored = nullptr;

    emptyStackForLoad();
    auto load = std::make_shared<PendingLoad>();
    load->generation = generation;
    load->done = std::move(done);
    const auto finishOne = [this, alive = std::weak_ptr<bool>(alive_), load, refusal] {
        const auto token = alive.lock();
        if (!token || !*token || --load->waiting != 0) return;
        if (load->generation != loadGeneration_ || destroyed_) {
            for (auto& layer : load->layers) releaseLayer(layer);
            return;
        }
        for (auto& layer : load->layers) uploadLayer(layer);
        adoptStack(std::move(load->layers), load->activeId);
        if (load->done) load->done(refusal);
    };
    // Draws a decoded image at the origin at its natural size, over what the layer holds.
    const auto drawInto = [load](std::size_t index) {
        return [load, index](std::shared_ptr<const raster::Surface> image) {
            if (image) raster::composite(*load->layers[index].canvas, *image, 0, 0);
        };
    };

    load->waiting = 1;  // held until every decode has been asked for
    if (stored != nullptr && !stored->empty()) {
        const bool hasReference = std::any_of(stored->begin(), stored->end(), [](const auto& l) {
            if (!l.is_object()) return false;
            const auto flag = l.find("isReference");
            return flag != l.end() && truthy(*flag);
        });
        std::set<std::string> ids;
        for (const auto& entry : *stored) {
            // Members are looked up where they lie: a layer entry is never copied, since other
            // clients may have nested anything in it.
            const auto field = [&entry](const char* key) -> const nlohmann::json& {
                static const nlohmann::json kAbsent;
                if (!entry.is_object()) return kAbsent;
                const auto it = entry.find(key);
                return it == entry.end() ? kAbsent : *it;
            };
            std::string id = textOf(field("id"));
            // A layer id stays unique in a document: a repeated or missing one gets a fresh id.
            if (id.empty() || ids.contains(id)) id = newLayerId(ids);
            ids.insert(id);
            LayerRecord layer = makeLayer(std::move(id), textOf(field("name")));
            layer.visible =
                entry.is_object() && entry.contains("visible") ? truthy(field("visible")) : true;
            layer.opacity = finiteNumberOr(field("opacity"), 100);
            layer.isBackground = truthy(field("isBackground"));
            layer.isReference = truthy(field("isReference"));
            layer.isText = truthy(field("isText"));
            layer.isShape = truthy(field("isShape"));
            if (field("referenceImage").is_object()) {
                layer.referenceImage = referenceFromJson(field("referenceImage"));
            }
            if (field("text").is_object()) layer.text = textRecordFromJson(field("text"));
            if (field("shape").is_object()) layer.shape = shapeRecordFromJson(field("shape"));
            if (layer.isBackground && !hasReference) layer.canvas->clear(kWhite);
            load->layers.push_back(std::move(layer));
        }
        // Decodes start once every layer exists, since a decode may finish at once.
        for (std::size_t i = 0; i < load->layers.size(); ++i) {
            LayerRecord& layer = load->layers[i];
            const nlohmann::json& item = (*stored)[i];
            if (isVector(layer)) {
                redrawVectorLayer(layer);
                continue;
            }
            if (layer.isReference && layer.referenceImage) {
                ++load->waiting;
                decodeImage(
                    layer.referenceImage->dataUrl, true,
                    [this, load, i, finishOne](std::shared_ptr<const raster::Surface> image) {
                        LayerRecord& loaded = load->layers[i];
                        loaded.referenceImage->picture = image;
                        if (image) drawReference(loaded, *image);
                        finishOne();
                    });
                continue;
            }
            const auto data = item.is_object() ? item.find("data") : item.end();
            if (item.is_object() && data != item.end() && data->is_string()) {
                ++load->waiting;
                decodeImage(
                    data->get<std::string>(), false,
                    [draw = drawInto(i), finishOne](std::shared_ptr<const raster::Surface> image) {
                        draw(std::move(image));
                        finishOne();
                    });
            }
        }
        const auto background = std::find_if(load->layers.begin(), load->layers.end(),
                                             [](const LayerRecord& l) { return l.isBackground; });
        load->activeId = background != load->layers.end() ? background->id : load->layers.back().id;
    } else {
        LayerRecord background = makeLayer("layer-1", "Background");
        background.isBackground = true;
        background.canvas->clear(kWhite);
        load->layers.push_back(std::move(background));
        load->activeId = "layer-1";
        if (content.rfind("data:", 0) == 0) {
            ++load->waiting;
            decodeImage(
                content, false,
                [draw = drawInto(0), finishOne](std::shared_ptr<const raster::Surface> image) {
                    draw(std::move(image));
                    finishOne();
                });
        }
    }
    finishOne();
}

}  // namespace quillmoth::engine
