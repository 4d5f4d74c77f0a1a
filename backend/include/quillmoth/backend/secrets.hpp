#pragma once

#include <filesystem>
#include <string>

namespace quillmoth::backend {

// The service's own secrets: the key that signs access tokens and the service credential that the
// publishing fallback uses. Generated on first start into the data folder, readable by its owner
// only; never logged or sent.
struct Secrets {
    std::string jwt_secret;
    std::string service_key;
};

inline constexpr const char* kSecretsFileName = "secrets.json";

Secrets load_or_create_secrets(const std::filesystem::path& data_dir);

}  // namespace quillmoth::backend
