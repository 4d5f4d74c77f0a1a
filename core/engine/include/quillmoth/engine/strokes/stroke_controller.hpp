#pragma once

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
#include "quillmoth/engine/strokes/pen_ink.hpp"
#include "quillmoth/engine/strokes/pencil_ink.hpp"
#include "quillmoth/engine/strokes/stroke_render.hpp"
#include "quillmoth/engine/strokes/stroke_stabilizer.hpp"
#include "quillmoth/engine/tile_snapshot.hpp"
#include "quillmoth/raster/surface.hpp"

namespace quillmoth::engine {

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
    void redrawPointerTool(LayerRecord& layer,
                           std::span<const std::vector<brush::StrokePoint>> sets,
                           const raster::PixelRect& region, const DirtyRect& capture,
                           const PointerToolStyle& style);
    void extendPointerTool(LayerRecord& layer, const raster::PixelRect& region,
                           const PointerToolStyle& style);
    void flushBrush(LayerRecord& layer, bool final);
    // Uploads the captured tiles within `rect` (all of them without one) and asks for a composite
    // of just those tiles.
    void uploadTiles(const LayerRecord& layer, const std::optional<DirtyRect>& rect) const;
    void resetStroke();
    LayerRecord* strokeLayer() const;

    SketchEngine& engine_;
    StrokeStabilizer stabilizer_;
    MirrorState mirror_;
    bool drawing_ = false;
    std::string pointerType_ = "mouse";
    std::string tool_;
    std::string layerId_;
    std::vector<brush::StrokePoint> points_;
    std::optional<brush::ResolvedBrushSettings> settings_;
    std::optional<brush::BrushStrokeState> brushState_;
    std::unique_ptr<TileSnapshot> snapshot_;
    DirtyRect strokeDirty_;
    DirtyRect frameDirty_;
    std::optional<FrameScheduler::FrameId> frame_;
    std::optional<std::string> strokeId_;
    // The document-size surface strokes are drawn on before they meet the layer, and the part of
    // it that may hold ink from the last render (the rest is always transparent).
    raster::Surface offscreen_;
    raster::PixelRect offscreenUsed_;
    // The pen or eraser ink kept between frames, and the style it was drawn with (none when the
    // next frame must redraw the whole stroke).
    PenInk penInk_;
    PencilInk pencilInk_;
    std::optional<PointerToolStyle> inkStyle_;
    raster::PixelRect inkRegion_;  // where the kept ink was drawn from
    brush::BrushRenderer renderer_;
};

}  // namespace quillmoth::engine
