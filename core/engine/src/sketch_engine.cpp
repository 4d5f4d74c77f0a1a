/*
 * Holds the layer stack and keeps three forms of each layer in step: the canvas in memory, the
 * compositor's texture and the thumbnail. Code that changes pixels writes the canvas first, then
 * uploads it, refreshes the thumbnail and requests a render. Requests gather in a pending region,
 * which one scheduled callback composites and a later frame composites again. Queued callbacks
 * hold a weak reference to a shared flag, so they do nothing once the engine is gone. Exports take
 * another path and blend the canvases in memory, without the compositor.
 */
#include "quillmoth/engine/sketch_engine.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "quillmoth/brush/layer_blend.hpp"
#include "quillmoth/engine/collab/stroke_settling.hpp"
#include "quillmoth/engine/liquify_pointer.hpp"
#include "quillmoth/engine/strokes/remote_strokes.hpp"
#include "quillmoth/engine/strokes/stroke_controller.hpp"
#include "quillmoth/engine/tools/pointer_tools.hpp"
#include "quillmoth/engine/tools/vector_layers.hpp"
#include "quillmoth/raster/codec.hpp"
#include "quillmoth/raster/data_url.hpp"
#include "quillmoth/raster/image_draw.hpp"

namespace quillmoth::engine {

namespace {

constexpr raster::Rgba8 kWhite{255, 255, 255, 255};
constexpr int kLayerThumbnailWidth = 72;
// Ten times the width, as for the save thumbnail: a tall document's layer thumbnails would
// otherwise grow to hundreds of thousands of rows, made again after every change.
constexpr int kMaxLayerThumbnailHeight = 720;

}  // namespace

// Both sides are at least 1, which keeps the thumbnail's division by the width valid. Without a
// text rasterizer from the ports, the engine's own fallback is used, so textRasterizer_ is never
// null.
SketchEngine::SketchEngine(int width, int height, EnginePorts ports)
    : width_(std::max(1, checkedDocumentSide(width))),
      height_(std::max(1, checkedDocumentSide(height))),
      compositor_(std::move(ports.compositor)),
      scheduler_(ports.scheduler),
      imageDecoder_(ports.imageDecoder),
      random_(ports.random),
      textRasterizer_(ports.textRasterizer != nullptr ? ports.textRasterizer : &noContextText_),
      alive_(std::make_shared<bool>(true)),
      surfaces_(width_, height_) {
    settling_ = std::make_unique<StrokeSettling>(*this);
    strokes_ = std::make_unique<StrokeController>(*this);
    liquifyPointer_ = std::make_unique<LiquifyPointer>(*this);
    remoteStrokes_ = std::make_unique<RemoteStrokes>(*this);
    vectorLayerPainter_ = vectorRecordPainter(*textRasterizer_);
    compositor_->resizeDisplay(width_, height_, 1);
    // The blank document comes last because it takes a surface from the pool and a texture from
    // the compositor.
    resetToBlank();
}

// The flag is cleared before teardown, so a render or frame callback that still runs sees false,
// or an expired token, and leaves the engine alone.
SketchEngine::~SketchEngine() {
    *alive_ = false;
    destroy();
}

// ---- lookups ----

int SketchEngine::indexOf(std::string_view id) const {
    for (std::size_t i = 0; i < layers_.size(); ++i) {
        if (layers_[i].id == id) return static_cast<int>(i);
    }
    return -1;
}

// The pointer goes into layers_, so adding, removing or replacing layers can leave it dangling.
// Look the layer up again after such a change.
const LayerRecord* SketchEngine::findLayer(std::string_view id) const {
    const int index = indexOf(id);
    return index < 0 ? nullptr : &layers_[static_cast<std::size_t>(index)];
}

LayerRecord* SketchEngine::mutableLayer(std::string_view id) {
    const int index = indexOf(id);
    return index < 0 ? nullptr : &layers_[static_cast<std::size_t>(index)];
}

const LayerRecord* SketchEngine::activeLayer() const {
    return findLayer(activeLayerId_);
}

// The stored id may outlive its layer, or name one that is no longer text. Both cases give null
// here, so callers needn't clear the id first.
const LayerRecord* SketchEngine::selectedTextLayer() const {
    if (!selectedTextLayerId_) return nullptr;
    const LayerRecord* layer = findLayer(*selectedTextLayerId_);
    return layer != nullptr && layer->isText ? layer : nullptr;
}

const LayerRecord* SketchEngine::selectedShapeLayer() const {
    if (!selectedShapeLayerId_) return nullptr;
    const LayerRecord* layer = findLayer(*selectedShapeLayerId_);
    return layer != nullptr && layer->isShape ? layer : nullptr;
}

// ---- layers, textures, thumbnails ----

std::string SketchEngine::newLayerId(const std::set<std::string>& taken) {
    // A document may hold any id (loaded content, other clients), so a fresh one is checked.
    for (;;) {
        std::string id = "layer-" + randomUuidV4(random_);
        if (indexOf(id) < 0 && !taken.contains(id)) return id;
    }
}

LayerRecord SketchEngine::makeLayer(std::string id, std::string name, raster::Rgba8 fill) {
    return makeLayerOn(std::move(id), std::move(name), surfaces_.take(fill));
}

// The surface may still hold old pixels, so the caller must write every pixel before the layer is
// shown.
LayerRecord SketchEngine::makeLayerForOverwrite(std::string id, std::string name) {
    return makeLayerOn(std::move(id), std::move(name), surfaces_.takeForOverwrite());
}

// Revisions come from one counter shared by all layers, so a new layer never repeats a number
// handed out earlier. The texture is only created here; its pixels need a separate upload.
LayerRecord SketchEngine::makeLayerOn(std::string id, std::string name,
                                      std::shared_ptr<raster::Surface> surface) {
    LayerRecord layer;
    layer.id = std::move(id);
    layer.name = std::move(name);
    layer.canvas = std::move(surface);
    if (compositor_) layer.handle = compositor_->createLayer(width_, height_);
    layer.revision = nextRevision_++;
    return layer;
}

// Gives the canvas back to the pool and leaves the record without pixels or texture. The record
// itself stays in layers_, and the caller must remove or replace it.
void SketchEngine::releaseLayer(LayerRecord& layer) {
    deleteTexture(layer);
    surfaces_.give(std::move(layer.canvas));
}

void SketchEngine::releaseAllLayers() {
    for (auto& layer : layers_) releaseLayer(layer);
    layers_.clear();
}

void SketchEngine::bumpRevision(LayerRecord& layer) {
    layer.revision = nextRevision_++;
}

// Texture 0 means that there is none. Resetting the handle makes a second call harmless and turns
// later uploads of this layer into no-ops.
void SketchEngine::deleteTexture(LayerRecord& layer) {
    if (compositor_ && layer.handle.texture != 0) compositor_->deleteLayer(layer.handle);
    layer.handle = {};
}

void SketchEngine::deleteAllTextures() {
    for (auto& layer : layers_) deleteTexture(layer);
}

void SketchEngine::uploadLayer(const LayerRecord& layer) {
    if (compositor_ && layer.handle.texture != 0) {
        compositor_->uploadFull(layer.handle, layer.canvas->bytes());
    }
}

void SketchEngine::uploadLayerRect(const LayerRecord& layer, raster::PixelRect rect) {
    if (compositor_ && layer.handle.texture != 0) {
        compositor_->uploadSurfaceRect(layer.handle, layer.canvas->bytes(), rect.x, rect.y,
                                       rect.width, rect.height);
    }
}

// The height follows the document's shape: 1600 × 1200 gives 72 × 54. A 100 × 2000 document would
// give 1440 rows and is held to 720, while a very wide one still gets 1 row. The canvas must hold
// its final pixels by now. The revision is bumped here too, so callers needn't do it.
void SketchEngine::refreshThumbnail(LayerRecord& layer) {
    const int height =
        static_cast<int>(std::clamp(std::round(double(kLayerThumbnailWidth) * height_ / width_),
                                    1.0, double(kMaxLayerThumbnailHeight)));
    const raster::Surface thumbnail =
        raster::resize_image(*layer.canvas, kLayerThumbnailWidth, height);
    layer.thumbnailUrl = raster::png_data_url(thumbnail);
    bumpRevision(layer);
}

// The first restore of a tile set encodes the thumbnail and stores it in that set; later restores
// of the same set reuse it and skip the resize and PNG encoding. This holds only while the canvas
// shows exactly what the tiles describe, so a layer that is redrawn afterwards must not take this
// path.
void SketchEngine::restoreLayerPixels(LayerRecord& layer, const TileSet& tiles) {
    writeTileSet(*layer.canvas, tiles);
    uploadLayer(layer);
    if (tiles.thumbnailUrl.empty()) {
        refreshThumbnail(layer);
        tiles.thumbnailUrl = layer.thumbnailUrl;
        return;
    }
    layer.thumbnailUrl = tiles.thumbnailUrl;
    bumpRevision(layer);
}

void SketchEngine::syncLayer(std::string_view layerId) {
    LayerRecord* layer = mutableLayer(layerId);
    if (layer == nullptr) return;
    uploadLayer(*layer);
    refreshThumbnail(*layer);
    notify(EngineEvent::layersChanged);
    requestRender();
}

// Changes only the canvas, so the caller still has to upload it and refresh the thumbnail. The
// clear comes before the vector test: a layer that is not a vector layer ends up blank.
void SketchEngine::redrawVectorLayer(LayerRecord& layer) {
    layer.canvas->clear();
    if (vectorLayerPainter_ && isVector(layer)) vectorLayerPainter_(layer, *layer.canvas);
}

// Each event has one slot, so a new callback replaces the earlier one.
void SketchEngine::setListener(EngineEvent event, ChangeCallback callback) {
    listeners_.at(static_cast<std::size_t>(event)) = std::move(callback);
}

void SketchEngine::notify(EngineEvent event) const {
    if (const ChangeCallback& callback = listeners_.at(static_cast<std::size_t>(event))) {
        callback();
    }
}

// Drops whatever refers to the current layers or to an unfinished edit. It runs before the layers
// are released, so the stroke is cancelled while its layer still exists.
void SketchEngine::dropEditingState() {
    cancelStroke();
    marquee_.reset();
    drawingSelection_.reset();
    parkedDrawingSelection_.reset();
    selectedTextLayerId_.reset();
    selectedShapeLayerId_.reset();
    pendingVectorBase_.reset();
    pendingReferenceBase_.reset();
    pendingLiquifyBase_.reset();
    if (liquifyPointer_) liquifyPointer_->stop();
    marqueeBase_.reset();
    preTextActiveLayerId_.reset();
    preShapeActiveLayerId_.reset();
    // The pen path's on switch is the one pointer tool state that survives the reset.
    const bool penPathOn = pointerTools_.penPath.on;
    pointerTools_ = {};
    pointerTools_.penPath.on = penPathOn;
    textEditRequest_.reset();
}

void SketchEngine::resetToBlank() {
    dropEditingState();
    releaseAllLayers();
    LayerRecord background = makeLayer("layer-1", "Background", kWhite);
    background.isBackground = true;
    uploadLayer(background);
    refreshThumbnail(background);
    layers_.push_back(std::move(background));
    activeLayerId_ = "layer-1";
    layerCounter_ = 1;
}

// ---- live events ----

void SketchEngine::broadcast(const std::string& event, nlohmann::json payload) {
    if (!collabActive() || applyingRemote_) return;
    payload["userId"] = *collabUserId_;
    collabBroadcast_(event, payload);
}

void SketchEngine::setCollabBrush(const std::string& brushId, brush::BrushDefinition definition,
                                  std::shared_ptr<const raster::Surface> stamp) {
    collabBrushes_.insert_or_assign(brushId, std::move(definition));
    // A definition without a stamp must remove the old image, or the brush would go on painting
    // with the image of its earlier definition.
    if (stamp) {
        collabBrushImages_.insert_or_assign(brushId, std::move(stamp));
    } else {
        collabBrushImages_.erase(brushId);
    }
}

void SketchEngine::forgetCollabBrush(const std::string& brushId) {
    collabBrushes_.erase(brushId);
    collabBrushImages_.erase(brushId);
}

// ---- rendering ----

bool SketchEngine::hasPaper() const {
    return std::any_of(layers_.begin(), layers_.end(), [](const LayerRecord& layer) {
        return layer.visible && layer.opacity > 0 && (layer.isBackground || layer.isReference);
    });
}

void SketchEngine::requestRender() {
    pendingRender_.addWhole();
    scheduleRender();
}

// An empty rectangle must stop here, because compositeFrame() takes a region without a rectangle
// as a request for the whole picture.
void SketchEngine::requestRenderRect(const raster::PixelRect& rect) {
    if (rect.empty()) return;
    pendingRender_.add(rect);
    scheduleRender();
}

// At most one callback is queued. Ten requests before it runs widen the pending region and cost
// one composite.
void SketchEngine::scheduleRender() {
    if (renderScheduled_ || destroyed_) return;
    renderScheduled_ = true;
    scheduler_.runSoon([this, alive = std::weak_ptr<bool>(alive_)] {
        const auto token = alive.lock();
        if (token && *token) renderNow();
    });
}

// The composite on the next frame presents a picture drawn outside a frame; it redraws only what
// the renders before it redrew, so a stroke frame never costs a whole composite.
void SketchEngine::renderNow() {
    // The flag is cleared and the region taken before compositing, so a request made from here on
    // schedules a new render instead of being lost.
    renderScheduled_ = false;
    if (destroyed_) return;
    const RenderRegion region = std::exchange(pendingRender_, {});
    compositeFrame(region);
    // Several renders may happen before the frame arrives. Three of them make three composites,
    // each of its own region, and the frame then makes a fourth over all three regions.
    frameRenderRegion_.add(region);
    if (frameRender_) return;
    frameRender_ = scheduler_.requestFrame([this, alive = std::weak_ptr<bool>(alive_)] {
        const auto token = alive.lock();
        if (!token || !*token) return;
        frameRender_.reset();
        const RenderRegion again = std::exchange(frameRenderRegion_, {});
        if (!destroyed_) compositeFrame(again);
    });
}

void SketchEngine::compositeFrame(const RenderRegion& region) {
    if (!compositor_) return;
    std::vector<brush::LayerDraw> draws;
    draws.reserve(layers_.size());
    for (const auto& layer : layers_) {
        // Layers store opacity from 0 to 100 and the compositor takes a fraction, so 40 becomes
        // 0.4.
        draws.push_back({layer.handle, layer.visible, layer.opacity / 100.0});
    }
    if (region.whole() || !region.rect()) {
        compositor_->render(draws, {}, {width_, height_}, hasPaper());
    } else {
        const raster::PixelRect& rect = *region.rect();
        compositor_->renderRect(draws, {}, {width_, height_}, hasPaper(),
                                {rect.x, rect.y, rect.width, rect.height});
    }
    ++compositeCount_;
}

// Runs once, whether called directly or by the destructor. destroyed_ is set first so that nothing
// below can schedule another render.
void SketchEngine::destroy() {
    if (destroyed_) return;
    destroyed_ = true;
    if (liquifyPointer_) liquifyPointer_->stop();
    if (frameRender_) {
        scheduler_.cancelFrame(*frameRender_);
        frameRender_.reset();
    }
    // Textures go while the compositor still exists: deleteTexture() skips the deletion once
    // compositor_ is null.
    deleteAllTextures();
    surfaces_.clear();
    if (compositor_) {
        compositor_->destroy();
        compositor_.reset();
    }
}

// ---- pictures ----

raster::Surface SketchEngine::compositeCanvas() const {
    raster::Surface composite(width_, height_, kWhite);
    for (const auto& layer : layers_) {
        // Written as a negated comparison so that an opacity that is not a number is skipped as
        // well.
        if (!layer.visible || !(layer.opacity > 0)) continue;
        brush::blendPremultipliedOver(composite.bytes().data(), layer.canvas->bytes().data(),
                                      composite.bytes().size() / 4, layer.opacity / 100.0);
    }
    return composite;
}

// A type other than webp or jpeg gives PNG, unknown names included. A failure while compositing or
// encoding comes back as an empty result, not as an exception.
std::optional<std::vector<std::uint8_t>> SketchEngine::exportBlob(std::string_view type) const {
    if (type == "webp") return std::nullopt;
    try {
        const raster::Surface composite = compositeCanvas();
        if (type == "jpeg") return raster::encode_jpeg(composite);
        return raster::encode_png(composite);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Gives the layer's own pixels, whatever its visibility and opacity. An unknown id gives an empty
// string.
std::string SketchEngine::layerPixelsDataUrl(std::string_view layerId) const {
    const LayerRecord* layer = findLayer(layerId);
    return layer == nullptr ? std::string() : raster::png_data_url(*layer->canvas);
}

}  // namespace quillmoth::engine
