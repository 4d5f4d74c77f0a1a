#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "quillmoth/app_data/directory_entries.hpp"
#include "quillmoth/app_data/local_sketch.hpp"
#include "quillmoth/app_data/paths.hpp"

namespace quillmoth::app_data {

// Every operation throws CommandError with the text the caller receives.

// The largest sketch file that is read: far above a 4K sketch of many layers, far below what
// would exhaust memory. Larger files are skipped by listings and refused by reads.
inline constexpr std::uint64_t kMaxLocalSketchBytes = std::uint64_t{1} << 30U;

[[nodiscard]] LocalSketchFile read_file(const std::filesystem::path& path);

[[nodiscard]] std::vector<LocalSketchMeta> list_local_sketches(const PathService& paths);
// The listing over the steps of a folder walk: unreadable entries are skipped silently, files
// that cannot be read as sketches are skipped with a log line, the rest sorted newest first.
[[nodiscard]] std::vector<LocalSketchMeta> list_sketch_entries(const NextDirectoryStep& next_step);
[[nodiscard]] LocalSketchFile read_local_sketch(const PathService& paths, std::string_view id);
// Returns the sketch's id.
std::string write_local_sketch(const PathService& paths, const LocalSketchFile& sketch);
void rename_local_sketch(const PathService& paths, std::string_view id, const std::string& title,
                         const std::string& updated_at);
// Removes the files of `ids` in order and answers how many existed. Stops at the first invalid
// id; files removed before it stay removed.
std::uint32_t delete_local_sketches(const PathService& paths, const std::vector<std::string>& ids);

}  // namespace quillmoth::app_data
