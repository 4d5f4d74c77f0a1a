/*
 * Hands out the version constant taken from the build configuration.
 */
#include "quillmoth/build_config.hpp"
#include "quillmoth/desktop/app_identity.hpp"

namespace quillmoth::desktop {

std::string_view program_version() {
    return build_config::kVersion;
}

}  // namespace quillmoth::desktop
