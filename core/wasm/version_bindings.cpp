// The page's view of the drawing core. Names follow the engine's public surface.
#include <emscripten/bind.h>

#include <string>

#include "quillmoth/engine/version.hpp"

namespace {

std::string core_version_text() {
    return std::string(quillmoth::engine::core_version());
}

}  // namespace

EMSCRIPTEN_BINDINGS(quillmoth_version) {
    emscripten::function("coreVersion", &core_version_text);
}
