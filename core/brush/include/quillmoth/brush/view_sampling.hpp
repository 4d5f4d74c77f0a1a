#pragma once

#include "quillmoth/brush/layer_compositor.hpp"

namespace quillmoth::brush {

// Most bilinear taps a display pixel takes on each axis when the view shrinks the document.
inline constexpr int kMaxViewTaps = 8;

// How a view samples the layers: 0 takes the texel under each display pixel's centre (100 % and
// above, so pixels stay crisp); n > 0 averages n × n bilinear samples spread evenly over the
// pixel's footprint in the document, a box filter that keeps a shrunk picture smooth.
int viewSampleTaps(const CompositeView& view);

// Document pixels per display pixel under a view.
double viewFootprint(const CompositeView& view);

// The display pixels whose samples can read a document rectangle under a view, grown by one
// pixel for the filter's reach.
DisplayRect displayRectOfDocument(DisplayRect documentRect, const CompositeView& view);

}  // namespace quillmoth::brush
