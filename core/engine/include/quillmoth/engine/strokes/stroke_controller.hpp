#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "quillmoth/brush/brush_renderer.hpp"
#include "quillmoth/brush/brush_settings.hpp"
#include "quillmoth/brush/brush_stroke.hpp"
#include "quillmoth/engine/dirty_rect.hpp"
#include "quillmoth/engine/frame_scheduler.hpp"
#include "quillmoth/engine/strokes/mirror.hpp"
#include "quillmoth/engine/strokes/stroke_painter.hpp"
#include "quillmoth/engine/strokes/stroke_stabilizer.hpp"
#include "quillmoth/engine/tile_snapshot.hpp"

namespace quillmoth::engine {

class SettlingTicket;
class SketchEngine;
struct LayerRecord;

// One stroke at a time on the engine's active layer: the stabiliser, the points, frame-paced
// rendering into the layer surface, per-tile capture and upload, the history entry and the live
// stroke events. Works on the document only through the engine's public services.
class StrokeController {
  public:
    explicit StrokeController(SketchEngine& engine);
    ~StrokeController();
    StrokeController(const StrokeController&) = delete;
    StrokeController& operator=(const StrokeController&) = delete;

    // Silently does nothing when a stroke cannot start (see canBegin).
    void begin(brush::StrokePoint first, std::string_view pointerType);
    void addPoints(std::span<const brush::StrokePoint> points);
    void end();
    void cancel();

    bool drawing() const { return drawing_; }
    double lastPressure() const;
    const std::string& pointerType() const { return pointerType_; }
    StrokeStabilizer& stabilizer() { return stabilizer_; }
    const StrokeStabilizer& stabilizer() const { return stabilizer_; }
    MirrorState& mirror() { return mirror_; }
    const MirrorState& mirror() const { return mirror_; }
    // The stroke's points as drawn so far (custom points for the brush tool).
    const std::vector<brush::StrokePoint>& points() const;

  private:
    bool canBegin() const;
    void appendOutputs(std::vector<brush::StrokePoint> outputs);
    void requestFrame();
    void cancelFrame();
    void onFrame();
    void renderCurrent(bool final);
    void renderPointerTool(LayerRecord& layer);
    void flushBrush(LayerRecord& layer, bool final);
    void resetStroke();
    LayerRecord* strokeLayer() const;
    // The stroke's place among the strokes of a live session (stroke_controller_settling.cpp).
    std::uint64_t enterSettling();
    void noteCaptured();
    void settleFinished(LayerRecord& layer, raster::Rgb8 color);
    void repaintWhole();

    SketchEngine& engine_;
    StrokeStabilizer stabilizer_;
    MirrorState mirror_;
    bool drawing_ = false;
    std::string pointerType_ = "mouse";
    std::string tool_;
    std::string layerId_;
    // The seed of the brush stroke under way, sent with its live begin.
    std::uint32_t strokeSeed_ = 0;
    std::vector<brush::StrokePoint> points_;
    std::optional<brush::ResolvedBrushSettings> settings_;
    std::optional<brush::BrushStrokeState> brushState_;
    std::unique_ptr<TileSnapshot> snapshot_;
    DirtyRect frameDirty_;
    std::optional<FrameScheduler::FrameId> frame_;
    std::optional<std::string> strokeId_;
    StrokePainter painter_;
    brush::BrushRenderer renderer_;
    std::unique_ptr<SettlingTicket> settlingTicket_;
    std::uint64_t settlingClock_ = 0;
};

}  // namespace quillmoth::engine
