#pragma once

#include <cstdint>

// The brush engine's random sources. Every random choice of a stroke is a hash of a position,
// a channel number and the stroke's seed, so a stroke redrawn in full repeats what was drawn
// piece by piece, and the native and WebAssembly builds agree to the bit.
namespace quillmoth::brush::random {

// Channels, one per kind of choice.
enum Channel : int {
    kRotationJitter = 1,
    kScatter = 2,
    kCountJitter = 3,
    kFlipX = 4,
    kFlipY = 5,
    kGrainDepth = 8,
    kStampHue = 10,
    kDepthBands = 18,
    kStrokeHue = 20,
    kRandomSize = 30,
    kRandomOpacity = 31,
    kJitterAngle = 40,
    kJitterRadius = 41,
    kSplatter = 50,
    kGrainOffsetU = 60,
    kGrainOffsetV = 61,
};

// 0..1 from a position and a channel.
double hash(double x, double y, int channel);
// 2·hash − 1.
double signedHash(double x, double y, int channel);
// 0..1 from a seed, a position and a channel.
double seededHash(std::uint32_t seed, double x, double y, int channel);
// An unsigned 32-bit mix of a number's whole and fractional parts.
std::uint32_t mix(double v);
// The stroke seed made from a position when none is given.
std::uint32_t seedFromPosition(double x, double y);

// The Mulberry32 sequence (splatter droplets).
class Mulberry32 {
  public:
    explicit Mulberry32(std::uint32_t seed) : state_(seed) {}
    double next();

  private:
    std::uint32_t state_;
};

}  // namespace quillmoth::brush::random
