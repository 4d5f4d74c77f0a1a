#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace quillmoth::share_still {

// The backend address and its service credential. The credential is a secret: it goes into
// request headers and nowhere else (no log, no error text, no answer).
struct PublishingSettings {
    std::string backend_url;  // without trailing slashes
    std::string service_key;
};

inline constexpr std::string_view kSettingsFileVariable = "QUILLMOTH_PUBLISHING_ENV";
inline constexpr std::string_view kUnavailable =
    "Could not create a view-only link (Quillmoth API unavailable).";

using EnvironmentLookup = std::function<const char*(const char*)>;

// QUILLMOTH_PUBLISHING_ENV when set, else publishing.env in the local backend's data folder
// ($XDG_DATA_HOME or ~/.local/share, then quillmoth-backend), where `make run` keeps it.
[[nodiscard]] std::filesystem::path publishing_settings_path(const EnvironmentLookup& lookup);

// Reads the dotenv file. Throws CommandError: kUnavailable when it cannot be read, "Missing " and
// the key's name when a setting is absent, and a refusal when the address is neither https nor
// this computer (the credential must not travel in the clear).
[[nodiscard]] PublishingSettings read_publishing_settings(const std::filesystem::path& file);

// The settings in dotenv text, checked as above.
[[nodiscard]] PublishingSettings parse_publishing_settings(std::string_view text);

}  // namespace quillmoth::share_still
