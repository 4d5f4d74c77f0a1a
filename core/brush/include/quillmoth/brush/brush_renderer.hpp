#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "quillmoth/brush/brush_stroke.hpp"
#include "quillmoth/raster/canvas.hpp"
#include "quillmoth/raster/surface.hpp"

namespace quillmoth::brush {

// The pictures a stroke may use: the stamp of an `image` tip (only its alpha counts) and a
// grain photo (the brush creator's). Either may be missing.
struct BrushImages {
    const raster::Surface* stamp = nullptr;
    const raster::Surface* grain = nullptr;
};

// The randomness of a whole-stroke render, taken from the stroke state so that every frame
// repeats the same stroke.
struct StrokeSeeds {
    std::optional<raster::Point> grainOffset;
    std::optional<raster::Point> strokeColorSeed;
    std::optional<std::uint32_t> strokeSeed;  // from the first point when absent
};

// Draws brush strokes onto a canvas (the caller's transform and clip apply). Keeps its scratch
// pictures between calls, so one renderer serves a whole stroke without allocating per dab.
// Never throws out of its drawing calls' own failures; draws nothing on a missing target, on
// too few points, on zero-length segments and on dabs of zero alpha.
class BrushRenderer {
  public:
    BrushRenderer();
    ~BrushRenderer();
    BrushRenderer(BrushRenderer&&) noexcept;
    BrushRenderer& operator=(BrushRenderer&&) noexcept;

    // Draws what was added since the state's last drawn point; returns the new state.
    BrushStrokeState renderBrushIncrement(raster::Canvas* target,
                                          std::span<const StrokePoint> points,
                                          const BrushStrokeState& state,
                                          const ResolvedBrushSettings& settings,
                                          BrushImages images = {});
    // Draws the whole stroke (arc lengths and progress recomputed over the list).
    void renderBrushStroke(raster::Canvas* target, std::span<const StrokePoint> points,
                           const ResolvedBrushSettings& settings, BrushImages images = {},
                           const StrokeSeeds& seeds = {});
    // The preview strip (280 × 40, or 72 × 72 for a stamp preview) on the background.
    raster::Surface renderBrushPreview(const ResolvedBrushSettings& settings,
                                       BrushImages images = {});

    // The pencil's marks: one point list drawn with the pencil grain preset in continuous
    // pieces, lightened at low pressure. Pieces meet by darken, so a stroke never darkens its own
    // colour; the caller multiplies the finished ink onto the layer. Only the pieces between
    // points `first` and later are drawn, so a caller that keeps the ink can add a stroke's new
    // points in the order of a whole draw. Returns where the drawn pieces reach (with their blur,
    // in the canvas's user coordinates, before any clipping).
    raster::PixelRect renderPencilMarks(raster::Canvas* target, std::span<const StrokePoint> points,
                                        const ResolvedBrushSettings& pencil, std::size_t first = 0);

    // The procedural grain texture for a brush (cached by grain scale and texture amount).
    const raster::Surface& proceduralGrain(const BrushDefinition& definition);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The procedural grain texture itself (256 × 256), uncached.
raster::Surface makeProceduralGrain(double textureAmount);

}  // namespace quillmoth::brush
