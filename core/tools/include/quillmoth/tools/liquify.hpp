#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace quillmoth::tools {

// Kinds of liquify distortion, in menu order.
enum class LiquifyMode { push, twirlLeft, twirlRight, pinch, expand, crystals, edge, reconstruct };

// "push", "twirl-left", …; nothing for an unknown id.
std::optional<LiquifyMode> liquifyModeFromId(std::string_view id);
std::string_view liquifyModeId(LiquifyMode mode);
// Directional modes act along the drag and only while the pointer moves.
bool isDirectionalLiquifyMode(LiquifyMode mode);

// One application of the liquify brush.
struct LiquifyStamp {
    LiquifyMode mode = LiquifyMode::push;
    double radius = 40;          // document pixels, at least 1
    double pressure = 0.5;       // how much pen pressure scales the strength, 0..1
    double distortion = 0;       // per-pixel noise and extra strength, 0..1
    double pointerPressure = 1;  // 0.05..1 for a pen, 1 otherwise
    double amount = 1;           // 1, less during a glide
    double dirX = 1;             // drag direction, not normalised
    double dirY = 0;
};

// The pixels a stamp reads and writes, right and bottom exclusive.
struct LiquifyRegion {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool empty() const { return right <= left || bottom <= top; }
};

// The stamp's square (radius plus up to two pixels) clamped to a width × height surface.
LiquifyRegion liquifyRegion(double cx, double cy, double radius, int width, int height);

// Strength of a stamp: pen pressure mixed in by the pressure parameter, times the amount.
double liquifyStrength(const LiquifyStamp& stamp);
// Weight of a pixel at `distance` from the centre: full strength at the centre, 0 at the rim.
double liquifyWeight(double distance, double radius, double strength);

// Distorts a region of straight RGBA pixels (tightly packed, width × height) around (cx, cy),
// given relative to the region's top-left corner. Every sample reads `source`; `result` (same
// size) receives the region. `baseline` is the same rectangle of the pixels at the start of the
// liquify session (reconstruct only; empty when there is none).
void distortLiquifyRegion(std::span<const std::uint8_t> source, std::span<std::uint8_t> result,
                          int width, int height, double cx, double cy, const LiquifyStamp& stamp,
                          std::span<const std::uint8_t> baseline = {});

}  // namespace quillmoth::tools
