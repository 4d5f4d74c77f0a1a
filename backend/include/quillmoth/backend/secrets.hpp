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

inline constexpr const char* kPublishingSettingsFileName = "publishing.env";

// Writes the settings the host's publishing fallback reads (the backend URL and the service
// credential, in dotenv form) into the data folder, readable by its owner only.
void write_publishing_settings(const std::filesystem::path& data_dir,
                               const std::string& backend_url, const Secrets& secrets);

}  // namespace quillmoth::backend
