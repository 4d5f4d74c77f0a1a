#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "quillmoth/brush/brush_renderer.hpp"
#include "quillmoth/brush/brush_stroke.hpp"
#include "quillmoth/engine/dirty_rect.hpp"
#include "quillmoth/engine/strokes/pen_ink.hpp"
#include "quillmoth/engine/strokes/pencil_ink.hpp"
#include "quillmoth/engine/strokes/stroke_render.hpp"
#include "quillmoth/raster/surface.hpp"

namespace quillmoth::engine {

class SketchEngine;
class TileSnapshot;
struct LayerRecord;

// Paints one pen, pencil or eraser stroke onto its layer, for the local stroke and for other
// participants' strokes alike: captures the tiles it may change, puts back the layer's pixels from
// before the stroke, draws the ink and composites it. The stroke's unblurred ink is kept between
// paints, so a paint draws only what the new points add and composites again only where the ink
// changed (grown by the blur's reach), giving the bytes of a whole redraw; it draws the stroke
// whole where carrying the ink on would give other bytes.
class StrokePainter {
  public:
    explicit StrokePainter(SketchEngine& engine);

    // Forgets the kept ink: the next paint draws its stroke whole (a new stroke, or another
    // stroke's turn).
    void forget();
    // Paints the stroke so far: `sets` holds its points, then any mirror copies. `snapshot` holds
    // the layer's pixels from before the stroke. Whether an eraser paints paper is decided here
    // from the layer (`style.paintsPaper` is not read). Local strokes follow the drawing
    // selection (`clipToSelection`); another participant's stroke does not. Returns the
    // rectangle of the layer that changed; a layer replaced since the snapshot began (a load, a
    // clear) is left alone.
    DirtyRect paint(LayerRecord& layer, TileSnapshot& snapshot,
                    std::span<const std::vector<brush::StrokePoint>> sets, PointerToolStyle style,
                    bool clipToSelection);

  private:
    bool canExtend(std::span<const std::vector<brush::StrokePoint>> sets,
                   const raster::PixelRect& region, const PointerToolStyle& style) const;
    DirtyRect redraw(LayerRecord& layer, TileSnapshot& snapshot,
                     std::span<const std::vector<brush::StrokePoint>> sets,
                     const raster::PixelRect& region, const DirtyRect& capture,
                     const PointerToolStyle& style, bool clip);
    DirtyRect extend(LayerRecord& layer, TileSnapshot& snapshot,
                     std::span<const brush::StrokePoint> points, const raster::PixelRect& region,
                     const PointerToolStyle& style, bool clip);
    void keepInkStyle(const PointerToolStyle& style, const raster::PixelRect& region);

    SketchEngine& engine_;
    // The document-size surface the ink is drawn on before it meets the layer, and the part of
    // it that may hold ink (the rest is always transparent).
    raster::Surface ink_;
    raster::PixelRect inkUsed_;
    PenInk penInk_;
    PencilInk pencilInk_;
    // The style the kept ink was drawn with (none when the next paint must draw whole), its tool
    // name, and the working region it was drawn from.
    std::optional<PointerToolStyle> inkStyle_;
    std::string inkTool_;
    raster::PixelRect inkRegion_;
    brush::BrushRenderer renderer_;
};

// Sends the captured tiles within `rect` (all of them without one) to the layer's texture and
// asks for a composite of just those tiles.
void uploadCapturedTiles(SketchEngine& engine, const LayerRecord& layer,
                         const TileSnapshot& snapshot, const std::optional<DirtyRect>& rect);

}  // namespace quillmoth::engine
