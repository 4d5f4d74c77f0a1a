/*
 * Looks up a newer release in a feed and, when asked, installs it over the running executable.
 * Both public operations take the same UpdateSource and read the feed afresh, so an installation
 * does not depend on an earlier check. Checking answers null when there is nothing to offer, while
 * installing throws.
 */
#include "quillmoth/update/updater.hpp"

#include <cstdlib>
#include <utility>

#include "quillmoth/update/http_fetch.hpp"
#include "quillmoth/update/installer.hpp"
#include "quillmoth/update/minisign.hpp"
#include "quillmoth/update/release_feed.hpp"

namespace quillmoth::update {
namespace {

constexpr std::size_t kMaxFeedBytes = 1024 * 1024;
constexpr std::size_t kMaxReleaseBytes = 512UL * 1024 * 1024;

// A variable that is set but empty still replaces the fallback, because only an unset one gives a
// null pointer.
std::string from_environment(const char* name, std::string fallback) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::move(fallback);
}

std::optional<Release> fetch_newer_release(const UpdateSource& source) {
    // The address may come from the environment, so it is tested here, before the request goes
    // out.
    if (!is_allowed_update_url(source.endpoint)) {
        throw UpdateError("The update feed address is not allowed.");
    }
    const auto feed = fetch_bytes(source.endpoint, kMaxFeedBytes);
    // No feed (the server answers 204) means no release: none was published or it was withdrawn.
    if (feed.empty()) return std::nullopt;
    return newer_release(std::string_view(reinterpret_cast<const char*>(feed.data()), feed.size()),
                         source.current_version, platform_key());
}

}  // namespace

UpdateSource update_source(std::string endpoint, std::string public_key,
                           std::string current_version) {
    return UpdateSource{
        from_environment("QUILLMOTH_UPDATE_ENDPOINT", std::move(endpoint)),
        from_environment("QUILLMOTH_UPDATE_PUBLIC_KEY", std::move(public_key)),
        std::move(current_version),
    };
}

Json check_update(const UpdateSource& source) {
    if (source.public_key.empty() || source.package_managed) return nullptr;
    const auto release = fetch_newer_release(source);
    if (!release) return nullptr;
    return Json{{"version", release->version},
                {"currentVersion", source.current_version},
                {"notes", release->notes}};
}

void download_and_install_update(const UpdateSource& source) {
    if (source.package_managed) throw UpdateError(std::string(kPackageManagedRefusal));
    const auto key = parse_minisign_public_key(source.public_key);
    const auto release = fetch_newer_release(source);
    if (!release) throw UpdateError("No update is available.");
    const auto target = running_executable();
    const auto bytes = fetch_bytes(release->url, kMaxReleaseBytes);
    // The signature is checked over the same bytes in memory that are then installed. No result is
    // read here, so only an exception keeps the next line from running, and the two must stay in
    // this order.
    verify_minisign(bytes, release->signature, key);
    replace_executable(target, bytes);
}

}  // namespace quillmoth::update
