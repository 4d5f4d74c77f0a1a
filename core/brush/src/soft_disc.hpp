#pragma once

// A blurred round dab drawn straight from its radial profile: the exact convolution of a disc
// with a Gaussian is radially symmetric, so one table of coverage by distance serves every pixel
// instead of a blur pass per dab.
#include <cstdint>
#include <vector>

#include "quillmoth/raster/blend_mode.hpp"
#include "quillmoth/raster/canvas.hpp"
#include "quillmoth/raster/pixel.hpp"

namespace quillmoth::brush {

class SoftDiscCache {
  public:
    // Draws a disc of `radius` blurred with deviation `sigma` at (x, y) onto the canvas target.
    // Returns false (drawing nothing) where the fast path does not apply: a canvas transform
    // other than a translation, a clip, or a mode other than source-over and multiply.
    bool draw(raster::Canvas& canvas, double x, double y, double radius, double sigma,
              raster::Rgb8 color, double alpha, raster::BlendMode mode);

  private:
    struct Profile {
        double radius = -1;
        double sigma = -1;
        double reach = 0;
        std::vector<float> coverage;  // by distance, kStep apart
        std::vector<float> bySquare;  // by squared distance, kSquareStep apart
        // bySquare[i] and bySquare[i + 1] − bySquare[i] as doubles, so the per-pixel
        // interpolation does no conversions (the same values the interpolation would form).
        std::vector<double> base;
        std::vector<double> slope;
    };
    const Profile& profile(double radius, double sigma);
    void prepareSource(raster::Rgb8 color);
    void composite(std::uint8_t* row, int count, raster::Rgb8 color, bool multiply);
    static constexpr int kSlots = 8;
    Profile slots_[kSlots];
    int next_ = 0;
    // The premultiplied source pixel for every alpha of the current colour, as RGBA bytes.
    std::uint32_t sources_[256] = {};
    raster::Rgb8 sourceColor_{};
    bool sourcesReady_ = false;
    // Per-dab scratch, kept between dabs: squared column offsets, and one row's source pixels
    // and inverse alphas (255 − alpha in every byte) for the compositing loop.
    std::vector<double> columnSquares_;
    std::vector<std::uint32_t> rowSources_;
    std::vector<std::uint32_t> rowInverses_;
};

}  // namespace quillmoth::brush
