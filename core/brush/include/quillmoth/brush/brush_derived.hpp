#pragma once

#include "quillmoth/brush/brush_settings.hpp"
#include "quillmoth/raster/blend_mode.hpp"

namespace quillmoth::brush {

enum class TipShape { round, square, flat, image };
enum class RenderMode {
    light_glaze,
    uniform_glaze,
    intense_glaze,
    heavy_glaze,
    uniform_blending,
    intense_blending
};

// One taper set (start, end, size, opacity as fractions; tip in percent).
struct TaperSet {
    double start = 0;
    double end = 0;
    double size = 0;
    double opacity = 0;
    double tip = 0;
};

// What the renderer reads from resolved settings again and again, worked out once.
struct DerivedBrushValues {
    raster::Rgb8 color;
    TipShape tip = TipShape::round;
    RenderMode renderMode = RenderMode::uniform_glaze;
    raster::BlendMode dabMode = raster::BlendMode::source_over;
    raster::BlendMode burntMode = raster::BlendMode::color_burn;
    bool pressureInput = false;  // the stroke comes from a pen
    bool textured = false;       // `texture` is not smooth
    bool grainTexture = false;   // `texture` is grain (multiply, lightening)
    bool movingMode = false;     // `grainMode` is moving
    bool splatter = false;
    bool usesSpeed = false;
    bool strokeColorJitter = false;
    bool stampColorJitter = false;
    bool layoutSimpleRound = false;  // simple round apart from the texturized-grain test
    TaperSet taper;
    bool hasTaper = false;
    int rows = 1;
    int count = 1;

    bool movingGrain(bool grainImage) const { return movingMode && (textured || grainImage); }
    bool texturizedGrain(bool grainImage) const { return !movingMode && (textured || grainImage); }
    bool simpleRound(bool grainImage) const {
        return layoutSimpleRound && !texturizedGrain(grainImage);
    }
    double spacingFloor(bool grainImage) const { return movingGrain(grainImage) ? 0.012 : 0.04; }
};

DerivedBrushValues deriveBrushValues(const BrushDefinition& definition, const ToolValues& tool);

// The compositing operator a brush blend mode name stands for.
raster::BlendMode brushBlendOperator(std::string_view name);

}  // namespace quillmoth::brush
