#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "quillmoth/brush/brush_renderer.hpp"
#include "quillmoth/brush/brush_settings.hpp"
#include "quillmoth/engine/edit_history.hpp"
#include "quillmoth/engine/strokes/stroke_painter.hpp"
#include "quillmoth/engine/tile_snapshot.hpp"
#include "quillmoth/engine/tiles.hpp"
#include "quillmoth/raster/surface.hpp"

namespace quillmoth::engine {

class SketchEngine;
struct LayerRecord;

// Where a stroke sits among the strokes of a session: every participant computes the same key
// for it (the sender's logical clock at its begin, then the sender's user id, then the stroke id).
struct StrokeOrder {
    std::uint64_t clock = 0;
    std::string userId;
    std::string strokeId;
    // Spelled out: the wasm build's standard library has no three-way comparison of strings.
    friend bool operator==(const StrokeOrder& a, const StrokeOrder& b) {
        return std::tie(a.clock, a.userId, a.strokeId) == std::tie(b.clock, b.userId, b.strokeId);
    }
    friend bool operator<(const StrokeOrder& a, const StrokeOrder& b) {
        return std::tie(a.clock, a.userId, a.strokeId) < std::tie(b.clock, b.userId, b.strokeId);
    }
};

// All a finished stroke needs to be drawn again, whole, over whatever lies beneath it.
struct StrokeRecipe {
    std::string layerId;
    std::string tool;
    std::vector<std::vector<brush::StrokePoint>> sets;
    PointerToolGeometry geometry;
    raster::Rgb8 color;
    double opacity = 1;
    // Brush strokes only.
    std::optional<brush::ResolvedBrushSettings> settings;
    brush::StrokeSeeds seeds;
    std::shared_ptr<const raster::Surface> stamp;
    std::shared_ptr<const raster::Surface> grain;
};

class StrokeSettling;

// A stroke under way on a layer with settling strokes: the window redraws it over the settled
// tiles after it settles them. Leaving (destruction) takes it out.
class SettlingTicket {
  public:
    SettlingTicket(StrokeSettling& settling, std::uint64_t id) : settling_(settling), id_(id) {}
    ~SettlingTicket();
    SettlingTicket(const SettlingTicket&) = delete;
    SettlingTicket& operator=(const SettlingTicket&) = delete;

  private:
    StrokeSettling& settling_;
    std::uint64_t id_;
};

// The settling window of each layer: the tiles as they were before any stroke of the window
// touched them, and the window's finished strokes in key order. When a stroke finishes, or an
// undo or redo shows or hides one, the window's tiles are drawn again from those pixels, its
// strokes in key order, then the strokes still under way over them, so every participant ends
// with the same bytes whatever order the strokes arrived in.
class StrokeSettling {
  public:
    // A window keeps at most this many finished strokes and this many bytes of captured tiles
    // and points; beyond them its oldest strokes are folded into its captured tiles.
    static constexpr std::size_t kMaxStrokes = 64;
    static constexpr std::size_t kMaxBytes = std::size_t{256} << 20;

    explicit StrokeSettling(SketchEngine& engine);
    ~StrokeSettling();
    StrokeSettling(const StrokeSettling&) = delete;
    StrokeSettling& operator=(const StrokeSettling&) = delete;

    // The logical clock: a key for a stroke begun here, and a key seen from elsewhere.
    std::uint64_t nextClock();
    void observe(std::uint64_t clock);

    // Registers a stroke under way on `layerId`; `snapshot` holds the layer's pixels from before
    // it, and `repaint` draws it whole again from them.
    std::unique_ptr<SettlingTicket> enter(const std::string& layerId, StrokeOrder order,
                                          TileSnapshot& snapshot, std::function<void()> repaint);
    // After a stroke under way drew: its newly captured tiles join the window.
    void noteCaptured(const std::string& layerId, const TileSnapshot& snapshot);
    // A finished stroke joins the window of its layer in place of its ticket; the window
    // settles.
    void finish(std::unique_ptr<SettlingTicket> ticket, StrokeOrder order, StrokeRecipe recipe);
    // Whether the user's stroke is in some window; if so shows or hides it and settles its
    // layer.
    bool show(const std::string& userId, const std::string& strokeId, bool shown);
    // Something else changed the layer (or all layers): its present pixels become the window's
    // starting point and its strokes can no longer move.
    void fold(const std::string& layerId);
    void foldAll();

    std::size_t settledStrokes(const std::string& layerId) const;

  private:
    friend class SettlingTicket;
    struct Window;
    struct Live;

    void leave(std::uint64_t id);
    Window* windowFor(const std::string& layerId);
    void settle(const std::string& layerId);
    void restoreBase(LayerRecord& layer, const Window& window);
    void draw(LayerRecord& layer, const StrokeRecipe& recipe);
    void drawBrush(LayerRecord& layer, const StrokeRecipe& recipe);
    void redrawLive(const std::string& layerId);
    void upload(LayerRecord& layer, const Window& window);
    void bound(const std::string& layerId);
    void foldOldest(const std::string& layerId);
    void dropIdle(const std::string& layerId);

    SketchEngine& engine_;
    std::map<std::string, std::unique_ptr<Window>> windows_;
    std::map<std::uint64_t, std::unique_ptr<Live>> live_;
    std::uint64_t clock_ = 0;
    std::uint64_t tickets_ = 0;
    StrokePainter painter_;
    brush::BrushRenderer renderer_;
    raster::Surface overlay_;
};

// Before an edit other than a stroke goes on the history: the layers whose pixels it changed
// stop reordering their strokes.
void foldSettlingFor(StrokeSettling& settling, const HistoryEntry& entry);

// The clock a `stroke:begin` carries, when it carries a valid one.
std::optional<std::uint64_t> strokeClock(const nlohmann::json& payload);

}  // namespace quillmoth::engine
