/*
 * Keeps the token secret and the service key in a JSON file in the data directory, so that they
 * survive a restart. load_or_create_secrets reuses an existing file or generates and stores a
 * fresh pair; write_publishing_settings passes the service key on in a settings file that is
 * replaced on each call. Both files are created for the owner alone and flushed to disk, and
 * failures end in a runtime_error.
 */
#include "quillmoth/backend/secrets.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

#include "quillmoth/backend/crypto.hpp"
#include "quillmoth/brush/json_reader.hpp"

namespace quillmoth::backend {
namespace {

// An empty result means the file could not be opened, and the caller then makes new secrets. A
// file that opens but has wrong content throws instead, so existing keys are not silently
// replaced.
std::optional<Secrets> read_secrets(const std::filesystem::path& file) {
    std::ifstream in(file);
    if (!in) return std::nullopt;
    std::stringstream text;
    text << in.rdbuf();
    const auto json = brush::readJson(text.str()).value_or(nlohmann::json());
    if (!json.is_object() || !json.value("jwtSecret", nlohmann::json()).is_string() ||
        !json.value("serviceKey", nlohmann::json()).is_string()) {
        throw std::runtime_error(file.string() + " is unreadable; remove it to make new secrets");
    }
    return Secrets{json["jwtSecret"], json["serviceKey"]};
}

// O_EXCL makes this fail if the file already exists, so a file that is present but could not be
// opened is not overwritten.
void write_new(const std::filesystem::path& file, const Secrets& secrets) {
    const std::string text =
        nlohmann::json{{"jwtSecret", secrets.jwt_secret}, {"serviceKey", secrets.service_key}}.dump(
            2) +
        "\n";
    // O_EXCL with mode 0600: the file is never readable by others, not even for a moment.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error("cannot create " + file.string());
    const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
                    ::fsync(fd) == 0;
    ::close(fd);
    if (!ok) throw std::runtime_error("cannot write " + file.string());
}

// Writes a temporary file in the same directory and renames it over the target, so a reader sees
// the old content or the new, not half of it. A leftover temporary file is removed first because
// O_EXCL would fail on it.
void replace_owner_only(const std::filesystem::path& file, const std::string& text) {
    const auto temporary = std::filesystem::path(file.string() + ".tmp");
    ::unlink(temporary.c_str());
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error("cannot create " + temporary.string());
    const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
                    ::fsync(fd) == 0;
    ::close(fd);
    if (!ok || ::rename(temporary.c_str(), file.c_str()) != 0) {
        ::unlink(temporary.c_str());
        throw std::runtime_error("cannot write " + file.string());
    }
}

}  // namespace

void write_publishing_settings(const std::filesystem::path& data_dir,
                               const std::string& backend_url, const Secrets& secrets) {
    replace_owner_only(data_dir / kPublishingSettingsFileName,
                       "# Written by quillmoth-backend at start; read by the publishing fallback.\n"
                       "NEXT_PUBLIC_SUPABASE_URL=" +
                           backend_url + "\nSUPABASE_SERVICE_ROLE_KEY=" + secrets.service_key +
                           "\n");
}

Secrets load_or_create_secrets(const std::filesystem::path& data_dir) {
    const auto file = data_dir / kSecretsFileName;
    // The mode is set again on each load, in case the file was copied or restored with wider
    // permissions.
    if (auto existing = read_secrets(file)) {
        ::chmod(file.c_str(), 0600);
        return *existing;
    }
    const Secrets fresh{crypto::random_hex(32), "qm_service_" + crypto::random_hex(24)};
    write_new(file, fresh);
    return fresh;
}

}  // namespace quillmoth::backend
