/*
 * Blends premultiplied four-byte pixels over others in place, working in float through tables
 * built once per call. Alpha goes through the same sum as the colours.
 */
#include "quillmoth/brush/layer_blend.hpp"

#include <array>
#include <cstring>

namespace quillmoth::brush {

namespace {

std::uint8_t toByte(float value) {
    const float scaled = value * 255.0F + 0.5F;
    // Written as a negated test so that NaN also becomes 0 instead of reaching the cast.
    if (!(scaled > 0.0F)) return 0;
    if (scaled >= 255.0F) return 255;
    return static_cast<std::uint8_t>(scaled);
}

}  // namespace

void blendPremultipliedOver(std::uint8_t* destination, const std::uint8_t* source,
                            std::size_t count, double opacity) {
    if (!(opacity > 0.0)) return;
    const float o = opacity >= 1.0 ? 1.0F : static_cast<float>(opacity);
    // Both tables hold what the GPU holds: a texel as a fraction, times the opacity.
    std::array<float, 256> scaledSource{};
    std::array<float, 256> fraction{};
    for (std::size_t v = 0; v < 256; ++v) {
        fraction[v] = static_cast<float>(v) / 255.0F;
        scaledSource[v] = fraction[v] * o;
    }
    const bool opaqueLayer = o == 1.0F;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* s = source + 4 * i;
        std::uint8_t* d = destination + 4 * i;
        const std::uint8_t alpha = s[3];
        // Zero alpha alone is not enough to skip: leftover colour is still added to the
        // destination.
        if (alpha == 0 && s[0] == 0 && s[1] == 0 && s[2] == 0) continue;
        if (alpha == 255 && opaqueLayer) {
            std::memcpy(d, s, 4);
            continue;
        }
        const float keep = 1.0F - scaledSource[alpha];
        for (std::size_t c = 0; c < 4; ++c) {
            // At opacity 0.5, an opaque 255 over 101 gives 0.5 + 0.396 * 0.5 = 0.698, stored as
            // 178.
            const float kept = fraction[d[c]] * keep;
            d[c] = toByte(scaledSource[s[c]] + kept);
        }
    }
}

}  // namespace quillmoth::brush
