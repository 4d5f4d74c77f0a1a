/*
 * Converts blend modes to and from their text names through one table indexed by the enum value.
 */
#include "quillmoth/raster/blend_mode.hpp"

#include <array>

namespace quillmoth::raster {
namespace {

// The order must match the BlendMode enumerators, since both directions cast between index and
// mode.
constexpr std::array<std::string_view, kBlendModeCount> kNames = {
    "source-over",
    "source-in",
    "source-out",
    "source-atop",
    "destination-over",
    "destination-in",
    "destination-out",
    "destination-atop",
    "xor",
    "lighter",
    "copy",
    "multiply",
    "screen",
    "overlay",
    "darken",
    "lighten",
    "color-dodge",
    "color-burn",
    "hard-light",
    "soft-light",
    "difference",
    "exclusion",
    "hue",
    "saturation",
    "color",
    "luminosity",
};

}  // namespace

std::string_view blend_mode_name(BlendMode mode) {
    return kNames[static_cast<std::size_t>(mode)];
}

// Matching is exact and case-sensitive; an unknown name gives nullopt.
std::optional<BlendMode> blend_mode_from_name(std::string_view name) {
    for (std::size_t i = 0; i < kNames.size(); ++i) {
        if (kNames[i] == name) return static_cast<BlendMode>(i);
    }
    return std::nullopt;
}

}  // namespace quillmoth::raster
