#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "quillmoth/app_data/paths.hpp"

namespace quillmoth::oauth {

// A PKCE code verifier: 43 to 128 characters of letters, digits, "-", ".", "_" and "~".
[[nodiscard]] bool is_valid_verifier(std::string_view verifier);

// The store file in the application data folder (the folder is created).
[[nodiscard]] std::filesystem::path pkce_store_path(const app_data::PathService& paths);

// Stores the text unchanged as the whole file.
void save_oauth_pkce(const app_data::PathService& paths, std::string_view verifier);
// The stored verifier without surrounding white space, or nothing when the file is missing,
// unreadable or does not hold a valid verifier.
[[nodiscard]] std::optional<std::string> load_oauth_pkce(const app_data::PathService& paths);
// Removes the file; a missing file is not an error.
void clear_oauth_pkce(const app_data::PathService& paths);

}  // namespace quillmoth::oauth
