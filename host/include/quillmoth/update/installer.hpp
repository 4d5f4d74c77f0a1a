#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

namespace quillmoth::update {

// The file of the running program.
[[nodiscard]] std::filesystem::path running_executable();

// Replaces `target` with `contents` in one step: the new program is written beside it, flushed,
// made executable and renamed over it, so a failure at any point leaves the old program whole.
// Throws UpdateError with the system's text.
void replace_executable(const std::filesystem::path& target,
                        std::span<const std::uint8_t> contents);

}  // namespace quillmoth::update
