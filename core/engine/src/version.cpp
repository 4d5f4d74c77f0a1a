/*
 * Hands out the version string fixed by the build configuration.
 */
#include "quillmoth/engine/version.hpp"

#include "quillmoth/build_config.hpp"

namespace quillmoth::engine {

std::string_view core_version() {
    return build_config::kVersion;
}

}  // namespace quillmoth::engine
