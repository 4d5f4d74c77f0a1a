#pragma once

// Elementary functions built only from IEEE-exact operations (+, -, ×, ÷, sqrt, scaling by
// powers of two), so that the native and the WebAssembly builds, which link different C
// libraries, compute bit-identical geometry and filter kernels.
namespace quillmoth::raster::exact {

struct SinCos {
    double sin;
    double cos;
};

SinCos sin_cos(double radians);
double exp(double x);

inline constexpr double kPi = 3.14159265358979323846;

}  // namespace quillmoth::raster::exact
