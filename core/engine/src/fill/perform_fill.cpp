// The fill tool on the engine: one undo step per fill that changed pixels, the live event that
// lets every participant run the same fill, and the fill received from another participant.
#include <algorithm>
#include <cmath>
#include <limits>

#include "../engine_internals.hpp"
#include "quillmoth/engine/flood_fill.hpp"
#include "quillmoth/engine/sketch_engine.hpp"
#include "quillmoth/engine/tile_snapshot.hpp"
#include "quillmoth/engine/tools/selection.hpp"

namespace quillmoth::engine {

namespace {

// A refused fill never ran, because the layer is missing or is a vector layer; an unchanged one
// ran but left every tile as it was. performFill counts both unchanged and changed as success,
// while applyCollabFill treats unchanged separately.
enum class FillResult { refused, unchanged, changed };

// floor(v) as a pixel index; positions beyond any surface (or not numbers) become -1.
int pixelIndex(double v) {
    // Non-finite and oversized values are sorted out before the cast, since converting a double
    // that doesn't fit an int is undefined behaviour.
    if (!std::isfinite(v)) return -1;
    // Floor rather than truncation keeps positions just left of or above the surface outside it:
    // -0.4 becomes -1, where a plain cast would give pixel 0.
    const double f = std::floor(v);
    if (f < 0 || f > std::numeric_limits<int>::max()) return -1;
    return static_cast<int>(f);
}

std::uint8_t channel(int v) {
    return static_cast<std::uint8_t>(std::clamp(v, 0, 255));
}

FillResult fillLayer(SketchEngine& engine, std::string_view layerId, double x, double y,
                     bool isBackground) {
    LayerRecord* layer = EngineInternals::mutableLayer(engine, layerId);
    if (layer == nullptr || isVector(*layer)) return FillResult::refused;
    TileSnapshot snapshot(layer->canvas);
    // The fill can reach any pixel, so the whole canvas is captured before floodFill writes to it;
    // finish() then has the earlier pixels to build the diff from.
    snapshot.ensureAll();
    const raster::Rgb8 color{channel(engine.colorRgb()[0]), channel(engine.colorRgb()[1]),
                             channel(engine.colorRgb()[2])};
    // Without a selection the test stays empty. With one, the lambda holds a reference to the
    // engine's own selection, so it must not outlive this call.
    PixelCentreTest inside;
    if (engine.drawingSelection()) {
        inside = [&selection = *engine.drawingSelection()](double px, double py) {
            return pointInSelection(selection, px, py);
        };
    }
    floodFill(*layer->canvas, pixelIndex(x), pixelIndex(y), isBackground, color, inside);
    TileDiff diff = snapshot.finish();
    // Read before the diff is moved into the history entry below, after which its tiles can no
    // longer be relied on.
    const bool changed = !diff.tiles.empty();
    // Only changed tiles differ from the texture; uploading them is uploading the layer.
    for (const auto& tile : diff.tiles) {
        engine.uploadLayerRect(*layer, {tile.x, tile.y, tile.width, tile.height});
    }
    // An owned copy, because layerId is only a view and callbacks run by the history push could
    // free the string behind it. For the same reason the layer is looked up again by id
    // afterwards.
    const std::string id(layerId);
    if (changed) {
        engine.pushHistory(HistoryEntry::layerPixels({id, std::move(diff), {}}));
        // The position goes out unrounded, and the receiver runs it through the same pixelIndex.
        // The colour is the clamped one that was really painted, not the raw engine value.
        engine.broadcast("fill:apply", {{"fillId", randomUuidV4(engine.random())},
                                        {"layerId", id},
                                        {"x", x},
                                        {"y", y},
                                        {"color", {color.r, color.g, color.b}},
                                        {"isBackground", isBackground}});
    }
    // The history push may have run callbacks that changed the stack.
    if (LayerRecord* current = EngineInternals::mutableLayer(engine, id))
        engine.refreshThumbnail(*current);
    EngineInternals::notify(engine, EngineEvent::layersChanged);
    engine.requestRender();
    return changed ? FillResult::changed : FillResult::unchanged;
}

}  // namespace

// True also when the fill changed no pixel; false means the layer was missing or a vector layer.
bool SketchEngine::performFill(std::string_view layerId, double x, double y, bool isBackground) {
    return fillLayer(*this, layerId, x, y, isBackground) != FillResult::refused;
}

// Ignores events carrying this participant's own user id, whose fill has already been applied
// here, and drops malformed payloads whole. All checks finish before the engine's colour or remote
// flag is touched, so an early return leaves no state to restore.
void SketchEngine::applyCollabFill(const nlohmann::json& payload) {
    if (!payload.is_object()) return;
    const auto user = payload.find("userId");
    if (user != payload.end() && user->is_string() && collabUserId_ &&
        user->get<std::string>() == *collabUserId_) {
        return;
    }
    const auto layerId = payload.find("layerId");
    const auto x = payload.find("x");
    const auto y = payload.find("y");
    const auto color = payload.find("color");
    if (layerId == payload.end() || !layerId->is_string() || x == payload.end() ||
        !x->is_number() || y == payload.end() || !y->is_number() || color == payload.end() ||
        !color->is_array() || color->size() != 3) {
        return;
    }
    std::array<int, 3> remoteColor{};
    for (std::size_t i = 0; i < 3; ++i) {
        const auto& c = (*color)[i];
        if (!c.is_number()) return;
        const double v = c.get<double>();
        // Rounds and clamps before the cast, so 254.6 becomes 255 and -3 becomes 0; a non-finite
        // component counts as 0.
        remoteColor[i] =
            std::isfinite(v) ? static_cast<int>(std::clamp(std::round(v), 0.0, 255.0)) : 0;
    }
    const auto background = payload.find("isBackground");
    const bool isBackground =
        background != payload.end() && background->is_boolean() && background->get<bool>();
    // fillLayer takes its colour from the engine, so the remote colour is swapped in for the call
    // and the user's own is put back afterwards.
    const std::array<int, 3> ownColor = colorRgb_;
    colorRgb_ = remoteColor;
    // The earlier flag value is kept rather than assumed false, so a call made while another
    // remote change is being applied doesn't end that state early.
    const bool wasApplying = applyingRemote();
    setApplyingRemote(true);
    const FillResult result = fillLayer(*this, layerId->get<std::string>(), x->get<double>(),
                                        y->get<double>(), isBackground);
    setApplyingRemote(wasApplying);
    colorRgb_ = ownColor;
    // A fill that changed pixels reported itself through the history push.
    if (result == FillResult::unchanged) notify(EngineEvent::dirty);
}

}  // namespace quillmoth::engine
