#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace quillmoth::update {

// A release version "MAJOR.MINOR.PATCH" (an optional leading "v" is accepted).
struct ReleaseVersion {
    std::array<unsigned long, 3> parts{};
    auto operator<=>(const ReleaseVersion&) const = default;
};
[[nodiscard]] std::optional<ReleaseVersion> parse_release_version(std::string_view text);

// The release of the feed for this platform.
struct Release {
    std::string version;
    std::string url;
    std::string signature;
    std::string notes;
};

// The platform key of this build in the feed's "platforms" object, e.g. "linux-x86_64".
[[nodiscard]] std::string_view platform_key();

// Whether a feed or download URL may be fetched: https, or http to this computer only.
[[nodiscard]] bool is_allowed_update_url(std::string_view url);

// The feed's release for `platform` when it is newer than `current_version`; nothing when the
// feed offers no newer release. Throws UpdateError for a feed that is not valid.
[[nodiscard]] std::optional<Release> newer_release(std::string_view feed_json,
                                                   std::string_view current_version,
                                                   std::string_view platform);

}  // namespace quillmoth::update
