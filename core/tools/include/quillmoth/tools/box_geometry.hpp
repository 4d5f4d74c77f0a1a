#pragma once

#include "quillmoth/raster/geometry.hpp"

namespace quillmoth::tools {

// A transform box in document pixels: two corners kept in the order they were made (x2 < x1
// mirrors) and a clockwise rotation in degrees about the centre.
struct TransformBox {
    double x1 = 0;
    double y1 = 0;
    double x2 = 0;
    double y2 = 0;
    double rotation = 0;

    double centerX() const { return (x1 + x2) / 2; }
    double centerY() const { return (y1 + y2) / 2; }
    friend bool operator==(const TransformBox&, const TransformBox&) = default;
};

// The axis-aligned extent of a box as it shows on the canvas.
struct BoxBounds {
    double minX = 0;
    double maxX = 0;
    double minY = 0;
    double maxY = 0;
    double centerX = 0;
    double centerY = 0;
    friend bool operator==(const BoxBounds&, const BoxBounds&) = default;
};

// The four corners turned by the rotation about the centre; an unrotated or zero-size box gives
// its plain extent.
BoxBounds rotatedBounds(const TransformBox& box);

// A point turned by `degrees` (clockwise on screen) about a centre.
raster::Point rotateAbout(raster::Point p, raster::Point center, double degrees);

}  // namespace quillmoth::tools
