/*
 * Decides whether a JSON release feed offers a newer version for one platform. The versions are
 * compared first, then the platform's entry is looked up and its address checked. No value means
 * there is nothing to install, while UpdateError means a malformed feed or a refused address. The
 * signature is only carried along as text; it is not verified here.
 */
#include "quillmoth/update/release_feed.hpp"

#include <charconv>

#include "quillmoth/desktop/json.hpp"
#include "quillmoth/update/minisign.hpp"

namespace quillmoth::update {
namespace {

const char* const kInvalidFeed = "The update feed is not valid.";

// A missing field and a null one are treated alike: an error if required, otherwise an empty
// string. A value of another type is an error even for an optional field, and an empty string is
// accepted even for a required one.
std::string text_field(const Json& object, const char* name, bool required) {
    const auto found = object.find(name);
    if (found == object.end() || found->is_null()) {
        if (required) throw UpdateError(kInvalidFeed);
        return {};
    }
    if (!found->is_string()) throw UpdateError(kInvalidFeed);
    return found->get<std::string>();
}

bool starts_with(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

}  // namespace

// Accepts an optional leading v and exactly as many dotted numbers as parts holds. If that is
// three, v1.10.2 gives 1, 10 and 2, while 1.10 and 1.10.2-beta give no value.
std::optional<ReleaseVersion> parse_release_version(std::string_view text) {
    if (starts_with(text, "v")) text.remove_prefix(1);
    ReleaseVersion version;
    for (std::size_t i = 0; i < version.parts.size(); ++i) {
        const char* begin = text.data();
        const char* end = text.data() + text.size();
        // from_chars skips no spaces, takes no plus sign and reports a number too large for its
        // type, so such text gives no value.
        const auto [next, error] = std::from_chars(begin, end, version.parts[i]);
        if (error != std::errc() || next == begin) return std::nullopt;
        text.remove_prefix(static_cast<std::size_t>(next - begin));
        if (i + 1 < version.parts.size()) {
            if (!starts_with(text, ".")) return std::nullopt;
            text.remove_prefix(1);
        }
    }
    if (!text.empty()) return std::nullopt;
    return version;
}

// Fixed when the program is built, so it names the architecture of the build.
std::string_view platform_key() {
#if defined(__x86_64__)
    return "linux-x86_64";
#elif defined(__aarch64__)
    return "linux-aarch64";
#else
    return "linux-unknown";
#endif
}

bool is_allowed_update_url(std::string_view url) {
    // The prefix is 8 characters long, so at least one more must follow.
    if (starts_with(url, "https://")) return url.size() > 8;
    for (const std::string_view local :
         {"http://127.0.0.1:", "http://127.0.0.1/", "http://localhost:", "http://localhost/",
          "http://[::1]:", "http://[::1]/"}) {
        // Each local prefix ends in a colon or a slash, so a longer host name that merely begins
        // with localhost does not match.
        if (starts_with(url, local)) return true;
    }
    return false;
}

std::optional<Release> newer_release(std::string_view feed_json, std::string_view current_version,
                                     std::string_view platform) {
    // The last argument turns parse exceptions off; bad JSON comes back as a discarded value and
    // becomes an UpdateError below.
    const Json feed = Json::parse(feed_json, nullptr, false);
    if (feed.is_discarded() || !feed.is_object()) throw UpdateError(kInvalidFeed);
    Release release;
    release.version = text_field(feed, "version", true);
    release.notes = text_field(feed, "notes", false);
    const auto offered = parse_release_version(release.version);
    const auto current = parse_release_version(current_version);
    if (!offered) throw UpdateError(kInvalidFeed);
    // An equal or older version ends here, before the platforms are looked at. If the running
    // version cannot be parsed, the offer counts as newer.
    if (current && *offered <= *current) return std::nullopt;

    const auto platforms = feed.find("platforms");
    if (platforms == feed.end() || !platforms->is_object()) throw UpdateError(kInvalidFeed);
    const auto entry = platforms->find(std::string(platform));
    // A release without a build for this platform is not an update for it.
    if (entry == platforms->end()) return std::nullopt;
    if (!entry->is_object()) throw UpdateError(kInvalidFeed);
    release.url = text_field(*entry, "url", true);
    release.signature = text_field(*entry, "signature", true);
    if (!is_allowed_update_url(release.url)) {
        throw UpdateError("The update's download address is not allowed.");
    }
    return release;
}

}  // namespace quillmoth::update
