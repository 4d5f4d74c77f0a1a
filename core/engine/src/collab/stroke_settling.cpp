/*
 * Makes strokes that overlap in time come out in one agreed order, whatever order they finish in.
 * For each layer a window keeps the tiles from before its strokes and a recipe for each finished
 * stroke; settle restores those tiles, redraws the shown recipes in key order and then the strokes
 * still under way. A stroke enters and gets a ticket, its captured tiles join the window through
 * noteCaptured, and finish trades the ticket for a recipe. Other code that changes the layer's
 * pixels in place has to fold the window, or the next settle paints the old tiles back.
 */
#include "quillmoth/engine/collab/stroke_settling.hpp"

#include <algorithm>
#include <cmath>

#include "../engine_internals.hpp"
#include "quillmoth/brush/brush_stroke.hpp"
#include "quillmoth/engine/render_region.hpp"
#include "quillmoth/engine/sketch_engine.hpp"

namespace quillmoth::engine {

namespace {

// Clocks stay whole numbers a JSON double carries exactly.
constexpr double kLargestClock = 9007199254740991.0;

// Counts only the points, the part that grows with the stroke: sets of 10 and 5 points count as
// 15. Adding and removing a recipe both use this, so the window's total stays consistent.
std::size_t recipeBytes(const StrokeRecipe& recipe) {
    std::size_t points = 0;
    for (const auto& set : recipe.sets) points += set.size();
    return points * sizeof(brush::StrokePoint);
}

}  // namespace

// What is needed to draw a layer's recent strokes again. base holds each touched tile as it was
// before any stroke of the window, bytes covers those tiles plus the recipes, and a stroke with
// shown false is undone but kept for a redo.
struct StrokeSettling::Window {
    // Shared ownership keeps the old surface alive, so a new one cannot reuse its address and be
    // taken for it in windowFor.
    std::shared_ptr<raster::Surface> surface;
    TileGrid grid{1, 1, kTileSize};
    std::map<std::uint32_t, TilePixels> base;
    std::size_t bytes = 0;
    struct Entry {
        StrokeRecipe recipe;
        bool shown = true;
    };
    std::map<StrokeOrder, Entry> strokes;
};

// A stroke under way. The snapshot is borrowed, so it must live until the ticket is gone.
struct StrokeSettling::Live {
    std::string layerId;
    StrokeOrder order;
    TileSnapshot* snapshot = nullptr;
    std::function<void()> repaint;
};

// Leaving on destruction means an abandoned stroke also stops being redrawn. The ticket must go
// before the StrokeSettling it came from.
SettlingTicket::~SettlingTicket() {
    settling_.leave(id_);
}

StrokeSettling::StrokeSettling(SketchEngine& engine) : engine_(engine), painter_(engine) {}

// Defined here because Window and Live are complete types only in this file, and their owners need
// that to delete them.
StrokeSettling::~StrokeSettling() = default;

// Together with observe this keeps the clock ahead of what has been seen: after observe(7) the
// next value is at least 8. At the largest clock it stays there.
std::uint64_t StrokeSettling::nextClock() {
    clock_ = std::min<std::uint64_t>(clock_ + 1, static_cast<std::uint64_t>(kLargestClock));
    return clock_;
}

void StrokeSettling::observe(std::uint64_t clock) {
    clock_ = std::max(clock_, clock);
}

std::unique_ptr<SettlingTicket> StrokeSettling::enter(const std::string& layerId, StrokeOrder order,
                                                      TileSnapshot& snapshot,
                                                      std::function<void()> repaint) {
    const std::uint64_t id = ++tickets_;
    live_.emplace(
        id, std::make_unique<Live>(Live{layerId, std::move(order), &snapshot, std::move(repaint)}));
    return std::make_unique<SettlingTicket>(*this, id);
}

void StrokeSettling::leave(std::uint64_t id) {
    const auto it = live_.find(id);
    if (it == live_.end()) return;
    // Copied because the erase destroys the string it comes from.
    const std::string layerId = it->second->layerId;
    live_.erase(it);
    dropIdle(layerId);
}

// The window of a layer, made on first use; one whose layer was removed or replaced (a load, a
// clear, a picture from elsewhere) is forgotten.
StrokeSettling::Window* StrokeSettling::windowFor(const std::string& layerId) {
    const LayerRecord* layer = engine_.findLayer(layerId);
    const auto it = windows_.find(layerId);
    if (layer == nullptr) {
        if (it != windows_.end()) windows_.erase(it);
        return nullptr;
    }
    // Compares which surface it is, not what it holds, so pixels changed in place are not noticed
    // here; that is what fold is for.
    if (it != windows_.end() && it->second->surface == layer->canvas) return it->second.get();
    auto window = std::make_unique<Window>();
    window->surface = layer->canvas;
    window->grid = TileGrid(layer->canvas->width(), layer->canvas->height(), kTileSize);
    Window* made = window.get();
    windows_[layerId] = std::move(window);
    return made;
}

// The tiles a stroke under way captured held no ink of the window yet (any tile such ink touched
// joined the window when that stroke drew), so its captured pixels are the window's own.
void StrokeSettling::noteCaptured(const std::string& layerId, const TileSnapshot& snapshot) {
    Window* window = windowFor(layerId);
    if (window == nullptr || window->surface != snapshot.surface()) return;
    for (const auto& [key, pixels] : snapshot.captured()) {
        // The first capture wins. A later one of the same tile may already contain ink from the
        // window's strokes, and storing it would make that ink permanent.
        if (window->base.contains(key)) continue;
        window->bytes += pixels.size();
        window->base.emplace(key, pixels);
    }
}

// Turns a stroke under way into a settled one. The tiles it touched must already be in the window,
// because settle removes its first drawing only there.
void StrokeSettling::finish(std::unique_ptr<SettlingTicket> ticket, StrokeOrder order,
                            StrokeRecipe recipe) {
    // Copied because recipe is moved into the window below while the id is still needed.
    const std::string layerId = recipe.layerId;
    Window* window = windowFor(layerId);
    if (window == nullptr) return;
    window->bytes += recipeBytes(recipe);
    window->strokes[std::move(order)] = {std::move(recipe), true};
    // Only now: a window left without strokes or strokes under way is dropped.
    ticket.reset();
    bound(layerId);
    settle(layerId);
}

// Undoes or redoes a finished stroke by flipping its flag and settling again. Returns false when
// no window holds the stroke, for example after it was folded, and stepStroke then falls back to
// the kept diff.
bool StrokeSettling::show(const std::string& userId, const std::string& strokeId, bool shown) {
    for (auto& [layerId, window] : windows_) {
        for (auto& [order, entry] : window->strokes) {
            if (order.strokeId != strokeId || order.userId != userId) continue;
            if (windowFor(layerId) != window.get()) return false;
            entry.shown = shown;
            // layerId is the map's own key, so settle gets a copy in case the entry is erased
            // during the call.
            const std::string settled = layerId;
            settle(settled);
            return true;
        }
    }
    return false;
}

void StrokeSettling::fold(const std::string& layerId) {
    windows_.erase(layerId);
}

void StrokeSettling::foldAll() {
    windows_.clear();
}

std::size_t StrokeSettling::settledStrokes(const std::string& layerId) const {
    const auto it = windows_.find(layerId);
    return it == windows_.end() ? 0 : it->second->strokes.size();
}

// Rebuilds the layer's touched tiles from scratch. If keys sort A, B, C and B finishes last, the
// tiles go back to base and A, B and C are drawn in that order, so B ends up beneath C.
void StrokeSettling::settle(const std::string& layerId) {
    Window* window = windowFor(layerId);
    LayerRecord* layer = EngineInternals::mutableLayer(engine_, layerId);
    if (window == nullptr || layer == nullptr) return;
    restoreBase(*layer, *window);
    for (const auto& [order, entry] : window->strokes) {
        if (entry.shown) draw(*layer, entry.recipe);
    }
    redrawLive(layerId);
    upload(*layer, *window);
    dropIdle(layerId);
}

void StrokeSettling::restoreBase(LayerRecord& layer, const Window& window) {
    for (const auto& [key, pixels] : window.base) {
        writeTile(layer.canvas->view(), window.grid.tileForKey(key), pixels);
    }
}

void StrokeSettling::draw(LayerRecord& layer, const StrokeRecipe& recipe) {
    if (recipe.sets.empty()) return;
    if (recipe.settings) {
        drawBrush(layer, recipe);
        return;
    }
    painter_.forget();
    // A throwaway snapshot: the painter needs one, but the window already holds the pixels to go
    // back to.
    TileSnapshot scratch(layer.canvas, kTileSize);
    const PointerToolStyle style{recipe.tool, recipe.geometry, recipe.color, recipe.opacity};
    (void)painter_.paint(layer, scratch, recipe.sets, style, false);
}

// Brush ink is drawn whole into a transparent overlay and laid over the layer, the same way on
// every participant (the sender drew straight onto the layer while the stroke was under way).
void StrokeSettling::drawBrush(LayerRecord& layer, const StrokeRecipe& recipe) {
    if (recipe.sets.empty() || recipe.sets.front().empty()) return;
    const auto& points = recipe.sets.front();
    const brush::BrushBounds b = brush::brushStrokeBounds(points, *recipe.settings);
    const auto region =
        clampToSurface({b.left, b.top, b.width, b.height}, engine_.width(), engine_.height());
    // A stroke entirely outside the canvas leaves nothing to draw.
    if (!region) return;
    if (overlay_.width() != engine_.width() || overlay_.height() != engine_.height()) {
        overlay_ = raster::Surface(engine_.width(), engine_.height());
    }
    // The overlay is reused between strokes, so the part this one will use is emptied first.
    overlay_.view(*region).fill();
    raster::Canvas overlay(overlay_);
    renderer_.renderBrushStroke(&overlay, points, *recipe.settings,
                                {recipe.stamp.get(), recipe.grain.get()}, recipe.seeds);
    raster::Canvas target(*layer.canvas);
    // The shift moves the region back to its own place by whole pixels, so nearest sampling copies
    // pixel for pixel without blurring.
    target.draw_image(overlay_.view(*region), raster::Transform::translation(region->x, region->y),
                      raster::Paint{}, raster::Sampling::nearest);
    overlay_.view(*region).fill();
}

// Strokes under way start again from the settled tiles: first every one takes them as its
// pixels from before it, then each draws itself whole in key order.
void StrokeSettling::redrawLive(const std::string& layerId) {
    std::vector<Live*> here;
    for (const auto& [id, live] : live_) {
        if (live->layerId == layerId) here.push_back(live.get());
    }
    // live_ is sorted by ticket, that is by when strokes entered here, which can differ between
    // participants; the stroke keys give a common order.
    std::sort(here.begin(), here.end(),
              [](const Live* a, const Live* b) { return a->order < b->order; });
    for (Live* live : here) live->snapshot->recapture();
    // Tiles are noted after each repaint and not after all of them: a tile newly captured by the
    // first stroke must join the window before the second captures it with the first one's ink.
    for (Live* live : here) {
        live->repaint();
        noteCaptured(layerId, *live->snapshot);
    }
}

// Only base tiles are sent, since restoring and redrawing is confined to what they cover. Their
// union is requested as a single render.
void StrokeSettling::upload(LayerRecord& layer, const Window& window) {
    RenderRegion touched;
    for (const auto& [key, pixels] : window.base) {
        const raster::PixelRect rect = window.grid.tileForKey(key).rect();
        touched.add(rect);
        engine_.uploadLayerRect(layer, rect);
    }
    if (touched.rect()) engine_.requestRenderRect(*touched.rect());
}

// Folds one stroke per round until count and bytes are within limits. A window without strokes is
// left alone even if its tiles alone exceed kMaxBytes, as there is nothing left to fold.
void StrokeSettling::bound(const std::string& layerId) {
    for (;;) {
        const Window* window = windowFor(layerId);
        if (window == nullptr || window->strokes.empty() ||
            (window->strokes.size() <= kMaxStrokes && window->bytes <= kMaxBytes)) {
            return;
        }
        foldOldest(layerId);
    }
}

// The oldest stroke becomes part of the window's starting pixels; a stroke arriving later that
// sorts before it is drawn over it.
void StrokeSettling::foldOldest(const std::string& layerId) {
    // Leaves the layer showing only the base and this one stroke, so the caller has to settle
    // afterwards, as finish does. A stroke that is undone at this point adds no ink.
    Window* window = windowFor(layerId);
    LayerRecord* layer = EngineInternals::mutableLayer(engine_, layerId);
    if (window == nullptr || layer == nullptr) return;
    const auto oldest = window->strokes.begin();
    restoreBase(*layer, *window);
    if (oldest->second.shown) draw(*layer, oldest->second.recipe);
    for (auto& [key, pixels] : window->base) {
        pixels = readTile(layer->canvas->view(), window->grid.tileForKey(key));
    }
    // The tiles keep their size, so only the recipe is taken off; min keeps the unsigned total
    // from wrapping below zero.
    window->bytes -= std::min(window->bytes, recipeBytes(oldest->second.recipe));
    window->strokes.erase(oldest);
}

// A window is kept while it has finished strokes or one is under way on its layer, because the
// latter may still need its tiles.
void StrokeSettling::dropIdle(const std::string& layerId) {
    const auto it = windows_.find(layerId);
    if (it == windows_.end() || !it->second->strokes.empty()) return;
    const bool drawing = std::any_of(live_.begin(), live_.end(), [&](const auto& live) {
        return live.second->layerId == layerId;
    });
    if (!drawing) windows_.erase(it);
}

// Stroke entries are left out because the settling can replay those itself. Any other entry that
// changes pixels folds the layers it touches, so their windows cannot bring back older tiles.
void foldSettlingFor(StrokeSettling& settling, const HistoryEntry& entry) {
    if (entry.kind == HistoryKind::stroke) return;
    if (const PixelChange* change = entry.pixelChange()) {
        settling.fold(change->layerId);
    } else if (const StructureChange* structure = entry.structureChange()) {
        for (const auto& [id, pair] : structure->pixels) settling.fold(id);
    }
}

std::optional<std::uint64_t> strokeClock(const nlohmann::json& payload) {
    const auto it = payload.find("order");
    if (it == payload.end() || !it->is_number()) return std::nullopt;
    const double value = it->get<double>();
    // Checked before the cast, which is undefined for values out of range. 5 and 5.0 are accepted;
    // -1 and 2.5 are not.
    if (!std::isfinite(value) || value < 0 || value > kLargestClock || std::floor(value) != value) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(value);
}

}  // namespace quillmoth::engine
