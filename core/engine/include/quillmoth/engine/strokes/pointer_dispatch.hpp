#pragma once

#include <functional>
#include <span>

#include "quillmoth/engine/strokes/pointer_input.hpp"

namespace quillmoth::engine {

// The pointer entry points of the tools that are not strokes. Each returns whether it took the
// event; an unset hook takes nothing. Presses reach a hook in this order (the first that takes
// it wins): `penPathDown` and the engine's own liquify mode (modes that override the tool), then,
// by tool, `selectDown`, `textDown`, `fillDown`, `shapeDown`. Moves and releases go to `move` and
// `up` first (drags of those tools, a held liquify stroke); what they leave moves or ends the
// stroke.
struct PointerHooks {
    using Down = std::function<bool(const PointerInput&)>;
    using Move = std::function<bool(const PointerInput&, std::span<const PointerSample>)>;

    // Commits a selected shape and a floating marquee before any press is dispatched.
    std::function<void()> beforeDown;
    Down penPathDown;
    Down selectDown;
    Down textDown;
    // The flood fill at the press point (the fill tool plugs performFill in here).
    Down fillDown;
    Down shapeDown;
    Move move;
    Down up;
};

}  // namespace quillmoth::engine
