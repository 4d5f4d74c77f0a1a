#pragma once

namespace quillmoth::brush {

// The size factor of a taper tip at q (0 at the very tip, 1 where the taper ends) for a
// sharpness of 0 (sharp point) to 100 (blunt, no size taper).
double taperTipCurve(double q, double tipPercent);

}  // namespace quillmoth::brush
