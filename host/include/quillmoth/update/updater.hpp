#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "quillmoth/desktop/json.hpp"

namespace quillmoth::update {

inline constexpr std::string_view kPackageManagedRefusal =
    "This Quillmoth is updated through the system's package manager.";

// Where releases come from and the key they must be signed with.
struct UpdateSource {
    std::string endpoint;
    std::string public_key;
    std::string current_version;
    // The system's package manager owns the program's files: it alone updates them.
    bool package_managed = false;
};

// The compiled settings; QUILLMOTH_UPDATE_ENDPOINT and QUILLMOTH_UPDATE_PUBLIC_KEY replace them
// (test runs and staged roll-outs), so anyone who can set them can already change the program.
[[nodiscard]] UpdateSource update_source(std::string endpoint, std::string public_key,
                                         std::string current_version);

// {"version", "currentVersion", "notes"} of a newer signed release, or null. Without a public key,
// or for a package-managed program, nothing is ever offered. Blocking; throws UpdateError.
[[nodiscard]] Json check_update(const UpdateSource& source);

// Downloads the newer release, checks its signature and replaces the running program with it.
// Nothing is written before the signature holds. Blocking; throws UpdateError.
void download_and_install_update(const UpdateSource& source);

}  // namespace quillmoth::update
