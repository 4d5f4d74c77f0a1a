#pragma once

#include "quillmoth/brush/layer_compositor.hpp"

namespace quillmoth::brush {

// A compositor display the editor points at its own view of the document (both compositors are).
// From `showView` on, frames show the document at `view` on a display of width × height CSS
// pixels (its buffer is that times view.dpr) in place of the view each frame passes, and the
// rectangles given to `renderRect` are document pixels mapped through it: the editor's canvas
// holds only what its area shows, at the area's zoom. Beside the document the display stays
// transparent, paper or not. The next frame after a new view draws the whole display.
class ViewedDisplay {
  public:
    virtual ~ViewedDisplay() = default;
    virtual void showView(const CompositeView& view, int width, int height) = 0;
};

}  // namespace quillmoth::brush
