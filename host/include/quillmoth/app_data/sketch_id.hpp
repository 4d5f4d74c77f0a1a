#pragma once

#include <filesystem>
#include <string_view>

namespace quillmoth::app_data {

// Local sketch ids are "local-" plus letters, digits and "-", 7 to 79 bytes long.
[[nodiscard]] bool is_valid_sketch_id(std::string_view id);

// The file of a sketch inside `dir`; throws CommandError("Invalid sketch id") for a bad id.
[[nodiscard]] std::filesystem::path sketch_path(const std::filesystem::path& dir,
                                                std::string_view id);

}  // namespace quillmoth::app_data
