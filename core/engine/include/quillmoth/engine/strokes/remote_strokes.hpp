#pragma once

#include <cstddef>
#include <deque>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "quillmoth/brush/brush_renderer.hpp"
#include "quillmoth/engine/tile_diff.hpp"
#include "quillmoth/raster/surface.hpp"

namespace quillmoth::engine {

class SketchEngine;
struct LayerRecord;

// A finished stroke of another participant: what `stroke:undo` and `stroke:redo` write back.
struct CompletedCollabStroke {
    std::string layerId;
    TileDiff diff;
};

// The strokes of other participants as their live events arrive (`stroke:begin`,
// `stroke:points`, `stroke:end`, `stroke:cancel`). Each is drawn into its own overlay and laid
// over the tiles its layer had when it began; none touches the local stroke or the history.
class RemoteStrokes {
  public:
    // Limits against a hostile peer: strokes in progress at once, points per stroke, and
    // finished strokes kept for undo and redo (the oldest are forgotten first).
    static constexpr std::size_t kMaxInProgress = 8;
    static constexpr std::size_t kMaxPoints = 20000;
    static constexpr std::size_t kMaxCompleted = 256;

    explicit RemoteStrokes(SketchEngine& engine);
    ~RemoteStrokes();
    RemoteStrokes(const RemoteStrokes&) = delete;
    RemoteStrokes& operator=(const RemoteStrokes&) = delete;

    // Applies one event; events for unknown strokes and malformed payloads are ignored.
    void apply(std::string_view event, const nlohmann::json& payload);

    std::size_t inProgress() const { return strokes_.size(); }
    const CompletedCollabStroke* completed(const std::string& strokeId) const;

  private:
    struct Stroke;

    void begin(const nlohmann::json& payload);
    void addPoints(Stroke& stroke, const nlohmann::json& points);
    void end(const std::string& strokeId, const nlohmann::json& payload);
    void cancel(const std::string& strokeId);
    // `ending`: the stroke's last paint, when a tap that drew nothing yet gets its dab.
    void paint(Stroke& stroke, bool ending = false);
    void paintPointerTool(Stroke& stroke, LayerRecord& layer);
    void paintBrush(Stroke& stroke, LayerRecord& layer, bool ending);
    void remember(const std::string& strokeId, CompletedCollabStroke done);

    SketchEngine& engine_;
    std::map<std::string, std::unique_ptr<Stroke>> strokes_;
    std::map<std::string, CompletedCollabStroke> completed_;
    std::deque<std::string> completedOrder_;
    brush::BrushRenderer renderer_;
    // The overlay of pen, pencil and eraser strokes and the part of it that may hold ink.
    raster::Surface scratch_;
    raster::PixelRect scratchUsed_;
};

}  // namespace quillmoth::engine
