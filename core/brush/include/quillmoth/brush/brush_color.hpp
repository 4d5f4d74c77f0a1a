#pragma once

#include <optional>

#include "quillmoth/brush/brush_settings.hpp"
#include "quillmoth/raster/geometry.hpp"
#include "quillmoth/raster/pixel.hpp"

namespace quillmoth::brush {

// Hue in degrees (0..360), saturation and lightness in percent, as CSS writes them.
struct Hsl {
    double h = 0;
    double s = 0;
    double l = 0;
};

Hsl rgbToHsl(raster::Rgb8 color);
// Wraps the hue into 0..360 first; channels are rounded.
raster::Rgb8 hslToRgb(Hsl color);

// The four jitter amounts of one jitter step (percent).
struct ColorJitter {
    double hue = 0;
    double saturation = 0;
    double lightness = 0;
    double darkness = 0;
};
// One jitter step at a position with its first channel.
Hsl jitterColor(Hsl color, const ColorJitter& jitter, double x, double y, int firstChannel);

// Where the colour of one dab or piece comes from.
struct ColorInputs {
    std::optional<raster::Point> strokeColorSeed;
    std::optional<raster::Point> stampPosition;  // stamp jitter at this position, when set
    double pressure = 1;
    double opacityPressure = 1;
    bool grainLightening = true;  // dab colours of grain brushes lighten at low pressure
};
raster::Rgb8 brushColor(const ResolvedBrushSettings& settings, const ColorInputs& inputs);

}  // namespace quillmoth::brush
