/*
 * Turns a brush's resolved colour into the 8-bit RGB to paint with. brushColor runs the whole
 * path: it goes to HSL only when a jitter, pressure or luminance setting is active, applies those
 * changes in a fixed order, converts back, and may then lighten the RGB for grain. Hue can leave
 * 0..360 between the steps, because hslToRgb wraps it again. No state is kept here between calls.
 */
#include "quillmoth/brush/brush_color.hpp"

#include <algorithm>
#include <cmath>

#include "quillmoth/brush/brush_derived.hpp"
#include "quillmoth/brush/brush_random.hpp"

namespace quillmoth::brush {
namespace {

// Rounds half up, so 0.5 gives floor(127.5 + 0.5) = 128. The clamp has to come before the cast,
// since converting an out-of-range double to uint8_t is undefined.
std::uint8_t channel(double unit) {
    return static_cast<std::uint8_t>(std::clamp(std::floor(unit * 255 + 0.5), 0.0, 255.0));
}

// A single wrap is enough: hslToRgb passes a hue fraction of 0..1 shifted by at most one third.
double hueToRgb(double p, double q, double t) {
    if (t < 0) t += 1;
    if (t > 1) t -= 1;
    if (t < 1.0 / 6) return p + (q - p) * 6 * t;
    if (t < 0.5) return q;
    if (t < 2.0 / 3) return p + (q - p) * (2.0 / 3 - t) * 6;
    return p;
}

Hsl applyColorPressure(Hsl c, const BrushDefinition& d, double q) {
    const double l0 = c.l;
    if (d.colorPressureHue != 0) {
        const double k = d.colorPressureHue;
        // A positive strength turns the hue more as q rises, a negative one as q falls: strength
        // 50 at q 0.5 adds 90 degrees.
        c.h += (k > 0 ? q : 1 - q) * std::fabs(k) / 100 * 360;
    }
    if (d.colorPressureSaturation != 0) {
        const double k = d.colorPressureSaturation;
        const double e = std::fabs(k) / 100;
        const double t = k > 0 ? q : 1 - q;
        c.s = c.s * t * e + c.s * (1 - e);
        // Lightness moves towards white by the same share that saturation loses. Strength 100 at q
        // 0.25 takes s 80, l 40 to s 20, l 85.
        c.l = 100 * (1 - t) * e + c.l * (1 - e) + c.l * t * e;
    }
    if (d.colorPressureBrightness != 0) {
        // Replaces the lightness the saturation term set, starting again from the entry value.
        const double k = d.colorPressureBrightness;
        const double e = std::fabs(k) / 100;
        // A positive strength darkens as q rises: strength 50 at q 1 takes an entry lightness of
        // 60 to 30.
        c.l = l0 + (100 * (1 - (k > 0 ? q : 1 - q)) - l0) * e;
    }
    return c;
}

}  // namespace

Hsl rgbToHsl(raster::Rgb8 color) {
    const double r = color.r / 255.0;
    const double g = color.g / 255.0;
    const double b = color.b / 255.0;
    const double mx = std::max({r, g, b});
    const double mn = std::min({r, g, b});
    const double l = (mx + mn) / 2;
    const double d = mx - mn;
    // Greys leave here with hue 0, which also keeps black and white from dividing by zero below.
    if (d == 0) return {0, 0, l * 100};
    const double s = d / (1 - std::fabs(2 * l - 1));
    double h = 0;
    if (mx == r) {
        h = std::fmod((g - b) / d, 6.0);
    } else if (mx == g) {
        h = (b - r) / d + 2;
    } else {
        h = (r - g) / d + 4;
    }
    h *= 60;
    // When red is the maximum and blue exceeds green the angle is negative: (255, 0, 128) gives
    // about -30, stored as 330.
    if (h < 0) h += 360;
    return {h, s * 100, l * 100};
}

raster::Rgb8 hslToRgb(Hsl c) {
    double h = std::fmod(c.h, 360.0);
    if (h < 0) h += 360;
    const double s = std::clamp(c.s, 0.0, 100.0) / 100;
    const double l = std::clamp(c.l, 0.0, 100.0) / 100;
    if (s == 0) return {channel(l), channel(l), channel(l)};
    const double q = l < 0.5 ? l * (1 + s) : l + s - l * s;
    const double p = 2 * l - q;
    const double t = h / 360;
    return {channel(hueToRgb(p, q, t + 1.0 / 3)), channel(hueToRgb(p, q, t)),
            channel(hueToRgb(p, q, t - 1.0 / 3))};
}

// Each property draws from its own hash channel, c0 to c0 + 3, so callers must keep their ranges
// apart. Hue and saturation at 100 or more replace the value; lower amounts only shift it.
Hsl jitterColor(Hsl c, const ColorJitter& j, double x, double y, int c0) {
    if (j.hue <= 0 && j.saturation <= 0 && j.lightness <= 0 && j.darkness <= 0) return c;
    if (j.hue >= 100) {
        c.h = 360 * random::hash(x, y, c0);
    } else if (j.hue > 0) {
        c.h += random::signedHash(x, y, c0) * j.hue / 100 * 180;
    }
    if (j.saturation >= 100) {
        c.s = 100 * random::hash(x, y, c0 + 1);
    } else if (j.saturation > 0) {
        c.s = std::clamp(c.s + random::signedHash(x, y, c0 + 1) * j.saturation, 0.0, 100.0);
    }
    // Lightness and darkness both scale from the entry value, so neither changes the reach of the
    // other.
    const double l0 = c.l;
    if (j.lightness > 0) c.l += random::hash(x, y, c0 + 2) * j.lightness / 100 * (100 - l0);
    if (j.darkness > 0) c.l -= random::hash(x, y, c0 + 3) * j.darkness / 100 * l0;
    c.l = std::clamp(c.l, 0.0, 100.0);
    return c;
}

raster::Rgb8 brushColor(const ResolvedBrushSettings& settings, const ColorInputs& in) {
    const BrushDefinition& d = settings.definition();
    const DerivedBrushValues& v = settings.derived();
    const bool pressureColor =
        d.colorPressureHue != 0 || d.colorPressureSaturation != 0 || d.colorPressureBrightness != 0;
    const bool stamp = in.stampPosition && v.stampColorJitter;
    const bool strokeJitter = in.strokeColorSeed && v.strokeColorJitter;
    raster::Rgb8 rgb = v.color;
    // Without an active change the colour skips the HSL round trip and its rounding.
    if (strokeJitter || stamp || pressureColor || d.luminanceBlending) {
        Hsl c = rgbToHsl(rgb);
        if (strokeJitter) {
            c = jitterColor(c,
                            {d.strokeColorHueJitter, d.strokeColorSaturationJitter,
                             d.strokeColorLightnessJitter, d.strokeColorDarknessJitter},
                            in.strokeColorSeed->x, in.strokeColorSeed->y, random::kStrokeHue);
        }
        if (stamp) {
            c = jitterColor(c,
                            {d.colorHueJitter, d.colorSaturationJitter, d.colorBrightnessJitter,
                             d.colorDarknessJitter},
                            in.stampPosition->x, in.stampPosition->y, random::kStampHue);
        }
        if (pressureColor) {
            // With pressure input q runs from 0.05 to 1 for pressures of 0 to 1; without it the
            // brush behaves as if fully pressed.
            const double q = v.pressureInput ? 0.05 + 0.95 * in.pressure : 1.0;
            c = applyColorPressure(c, d, q);
        }
        if (d.luminanceBlending) c.l += (100 - c.l) * 0.12;
        c.s = std::clamp(c.s, 0.0, 100.0);
        c.l = std::clamp(c.l, 0.0, 100.0);
        rgb = hslToRgb(c);
    }
    if (v.grainTexture && in.grainLightening) {
        // Keeps 12 % of the distance from white at zero pressure and all of it at full: a channel
        // of 55 becomes 231 at 0 and stays 55 at 1.
        const double k = 0.12 + 0.88 * std::clamp(in.opacityPressure, 0.0, 1.0);
        const auto lighten = [k](std::uint8_t ch) {
            return static_cast<std::uint8_t>(
                std::clamp(std::floor(255 + (ch - 255) * k + 0.5), 0.0, 255.0));
        };
        rgb = {lighten(rgb.r), lighten(rgb.g), lighten(rgb.b)};
    }
    return rgb;
}

}  // namespace quillmoth::brush
