#pragma once

#include <cstddef>
#include <deque>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "quillmoth/brush/brush_renderer.hpp"
#include "quillmoth/engine/dirty_rect.hpp"
#include "quillmoth/engine/tile_diff.hpp"

namespace quillmoth::engine {

class SketchEngine;
class StrokePainter;
struct StrokeRecipe;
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
    // Pen, pencil and eraser strokes keep their unblurred ink between batches in this many
    // document-size surfaces, shared by the strokes under way.
    static constexpr std::size_t kKeptInks = 2;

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
    struct KeptInk;

    void begin(const nlohmann::json& payload);
    void enterSettling(Stroke& stroke, const std::string& strokeId, const nlohmann::json& payload);
    void repaintWhole(Stroke& stroke);
    StrokeRecipe recipeOf(const Stroke& stroke) const;
    void addPoints(Stroke& stroke, const nlohmann::json& points);
    void end(const std::string& strokeId, const nlohmann::json& payload);
    void cancel(const std::string& strokeId);
    // `ending`: the stroke's last paint, when a tap that drew nothing yet gets its dab.
    void paint(Stroke& stroke, bool ending = false);
    // Each returns the rectangle of the layer it changed.
    DirtyRect paintPointerTool(Stroke& stroke, LayerRecord& layer);
    DirtyRect paintBrush(Stroke& stroke, LayerRecord& layer, bool ending);
    StrokePainter& painterFor(const Stroke& stroke);
    void remember(const std::string& strokeId, CompletedCollabStroke done);

    SketchEngine& engine_;
    std::map<std::string, std::unique_ptr<Stroke>> strokes_;
    std::map<std::string, CompletedCollabStroke> completed_;
    std::deque<std::string> completedOrder_;
    brush::BrushRenderer renderer_;
    std::vector<std::unique_ptr<KeptInk>> inks_;
    std::uint64_t serials_ = 0;
    std::uint64_t uses_ = 0;
};

}  // namespace quillmoth::engine
