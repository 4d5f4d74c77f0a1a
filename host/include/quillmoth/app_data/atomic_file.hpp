#pragma once

#include <filesystem>
#include <string_view>

namespace quillmoth::app_data {

// Replaces `path` with `bytes` so that a crash or power loss at any moment leaves either the old
// file or the new one, never a mix: the bytes go to a hidden temporary file in the same folder,
// are flushed to disk, and the temporary file is renamed over `path`. Throws CommandError with the
// operating system's text.
void write_file_atomically(const std::filesystem::path& path, std::string_view bytes);

// Writes all of `bytes` to an open descriptor; throws CommandError.
void write_all(int fd, std::string_view bytes);

// Reads a whole file; throws CommandError with the operating system's text.
[[nodiscard]] std::string read_whole_file(const std::filesystem::path& path);

}  // namespace quillmoth::app_data
