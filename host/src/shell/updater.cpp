/*
 * Answers for a host without updates: checking yields null, installing always throws.
 */
#include "quillmoth/desktop/command_error.hpp"
#include "shell/facilities.hpp"

namespace quillmoth::shell {

Json check_for_update() {
    return nullptr;
}

void install_update() {
    throw CommandError("No update is available.");
}

}  // namespace quillmoth::shell
