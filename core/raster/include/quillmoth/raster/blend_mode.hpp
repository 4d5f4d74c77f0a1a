#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace quillmoth::raster {

// How a source is combined with what is already on a surface: the Porter-Duff operators, the
// additive `lighter`, and the separable and non-separable blend modes (which composite as
// source-over after blending), each as the W3C Compositing and Blending formulas define them.
enum class BlendMode : std::uint8_t {
    source_over,
    source_in,
    source_out,
    source_atop,
    destination_over,
    destination_in,
    destination_out,
    destination_atop,
    xor_,
    lighter,
    copy,
    multiply,
    screen,
    overlay,
    darken,
    lighten,
    color_dodge,
    color_burn,
    hard_light,
    soft_light,
    difference,
    exclusion,
    hue,
    saturation,
    color,
    luminosity,
};

inline constexpr int kBlendModeCount = 26;

// The CSS keyword of a mode ("source-over", "color-dodge", "xor", ...).
std::string_view blend_mode_name(BlendMode mode);
std::optional<BlendMode> blend_mode_from_name(std::string_view name);

// Modes that also change the target where the source is transparent (the source counts as
// transparent black everywhere outside its own area): copy, source-in, source-out,
// destination-in, destination-atop.
constexpr bool affects_outside_source(BlendMode mode) {
    return mode == BlendMode::copy || mode == BlendMode::source_in ||
           mode == BlendMode::source_out || mode == BlendMode::destination_in ||
           mode == BlendMode::destination_atop;
}

}  // namespace quillmoth::raster
