/*
 * Publishes a still from this computer to the backend and returns its public link. The steps run
 * in a fixed order because each needs an id from the one before: the owner account is found or
 * made, the still's row is updated or inserted for that owner, and then the link to that row is
 * updated or created. Publishing the same local key again reuses the row and, unless rotation is
 * asked for, the token. Nothing is rolled back, so a failure leaves earlier writes in place for
 * the next attempt to find.
 */
#include "quillmoth/share_still/share_still.hpp"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "quillmoth/build_config.hpp"
#include "quillmoth/desktop/command_error.hpp"
#include "quillmoth/desktop/runtime_settings.hpp"
#include "quillmoth/share_still/backend_calls.hpp"
#include "quillmoth/share_still/percent_encoding.hpp"
#include "quillmoth/share_still/settings_file.hpp"

namespace quillmoth::share_still {
namespace {

// Joined with the local key, this forms the value by which a later publication finds the same row.
constexpr std::string_view kStillKeyPrefix = "local-still:";
constexpr int kUsersPerPage = 1000;
// Enough pages for a million accounts sharing the reserved address's letters; the search stops
// long before on any real backend.
constexpr int kMaxUserPages = 1000;

// Gives two digits for each byte from the kernel's random source, so 16 bytes make a token of 32
// characters.
std::string random_hex(std::size_t bytes) {
    std::string raw(bytes, '\0');
    std::size_t filled = 0;
    // getrandom may be interrupted or return fewer bytes than asked, so the loop goes on until the
    // buffer is full.
    while (filled < bytes) {
        const ssize_t got = ::getrandom(raw.data() + filled, bytes - filled, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) throw_errno();
        filled += static_cast<std::size_t>(got);
    }
    constexpr std::string_view kHex = "0123456789abcdef";
    std::string text;
    text.reserve(bytes * 2);
    for (const char c : raw) {
        const auto byte = static_cast<unsigned char>(c);
        text += kHex[byte >> 4];
        text += kHex[byte & 0x0f];
    }
    return text;
}

std::string lower_ascii(std::string text) {
    for (char& c : text) {
        // Leaves bytes outside A to Z alone, so the result does not depend on the locale.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

void check_input(const PublishLocalStill& request) {
    constexpr std::string_view kImage = "data:image/";
    // rfind from position 0 can match only at the start, which makes it a prefix test.
    const bool valid_key = request.local_key.rfind("local-", 0) == 0;
    const bool valid_snapshot =
        request.snapshot.size() >= 11 && request.snapshot.rfind(kImage, 0) == 0;
    if (!valid_key || !valid_snapshot) throw CommandError("Invalid still");
}

std::string trimmed_title(std::string_view title) {
    constexpr std::string_view kSpace = " \t\r\n\f\v";
    const auto first = title.find_first_not_of(kSpace);
    if (first == std::string_view::npos) return "Untitled sketch";
    return std::string(title.substr(first, title.find_last_not_of(kSpace) - first + 1));
}

// The id of the account with the reserved address in one page of users, when it is there.
std::optional<std::string> owner_in(const Json& page, const std::string& email) {
    // On JSON that is not an object, find gives end(), so such a page simply has no users.
    const auto users = page.find("users");
    if (users == page.end() || !users->is_array()) return std::nullopt;
    for (const Json& user : *users) {
        if (!user.is_object()) continue;
        const auto address = user.find("email");
        const auto id = user.find("id");
        // Only the stored address is lowered here; email must already be in lower case. Entries
        // with a missing or non-string field are skipped, since get would throw on them.
        if (address != user.end() && address->is_string() && id != user.end() && id->is_string() &&
            lower_ascii(address->get<std::string>()) == email) {
            return id->get<std::string>();
        }
    }
    return std::nullopt;
}

// Counts malformed entries too, because still_owner needs the page's full size rather than its
// usable users.
std::size_t users_on(const Json& page) {
    const auto users = page.find("users");
    return users != page.end() && users->is_array() ? users->size() : 0;
}

// The internal account, found page by page (narrowed to its address where the backend filters)
// whatever the number of accounts, and made when missing.
std::string still_owner(Supabase& backend, const std::string& reserved) {
    const std::string email = lower_ascii(reserved);
    for (int page = 1; page <= kMaxUserPages; ++page) {
        // The filter merely narrows the list; owner_in still compares the whole address.
        const Json users = backend.get_json("/auth/v1/admin/users?page=" + std::to_string(page) +
                                            "&per_page=" + std::to_string(kUsersPerPage) +
                                            "&filter=" + percent_encoded(email));
        if (auto id = owner_in(users, email)) return *id;
        // A page with room left is the last one: 350 users end the search, while exactly 1000 lead
        // to a request for the next page.
        if (users_on(users) < static_cast<std::size_t>(kUsersPerPage)) break;
    }
    Json made;
    try {
        // The address is sent as configured, not lowered. The random password is neither kept nor
        // returned, as this code works with the service key instead.
        made = backend.send_json("POST", "/auth/v1/admin/users",
                                 Json{{"email", reserved},
                                      {"email_confirm", true},
                                      {"password", random_hex(24)},
                                      {"user_metadata", {{"system", "local-share-stills"}}}});
    } catch (const CommandError&) {
        throw CommandError("Could not create still owner");
    }
    // The new account is accepted either at the top level of the answer or under "user".
    if (auto id = first_id(made)) return *id;
    if (made.is_object() && made.contains("user")) {
        if (auto id = first_id(made["user"])) return *id;
    }
    throw CommandError("Could not create still owner");
}

Json still_row(const PublishLocalStill& request, const std::string& still_key,
               const std::string& owner) {
    // Keys in alphabetical order, as the row is documented.
    return Json{{"canvas_data", request.snapshot},
                {"canvas_url", nullptr},
                {"canvas_ut_key", still_key},
                {"height", request.height},
                {"size_bytes", 0},
                {"thumbnail", request.thumbnail},
                {"title", trimmed_title(request.title)},
                {"updated_at", request.updated_at},
                {"user_id", owner},
                {"width", request.width}};
}

// The id of the still's row, written with the new picture (made on the first publication).
std::string write_still(Supabase& backend, const PublishLocalStill& request,
                        const std::string& owner) {
    const std::string still_key = std::string(kStillKeyPrefix) + request.local_key;
    // The colon in the prefix must be escaped: "local-still:local-7" is sent as
    // "local-still%3Alocal-7".
    const Json found = backend.get_json("/rest/v1/sketches?canvas_ut_key=eq." +
                                        percent_encoded(still_key) + "&select=id");
    const Json row = still_row(request, still_key, owner);
    // Updating in place keeps the row's id, and with it the link that refers to that id.
    if (const auto existing = first_id(found)) {
        backend.send_json("PATCH", "/rest/v1/sketches?id=eq." + percent_encoded(*existing), row);
        return *existing;
    }
    // The last argument asks for the inserted row in the answer; without it the new id would not
    // be known.
    const Json made = backend.send_json("POST", "/rest/v1/sketches", row, "return=representation");
    if (auto id = first_id(made)) return *id;
    throw CommandError("Failed to create still");
}

// A missing or non-integer count reads as 0, and a negative one is raised to 0.
std::int64_t stored_views(const Json& link) {
    const auto views = link.find("view_count");
    if (views == link.end() || !views->is_number_integer()) return 0;
    return std::max<std::int64_t>(0, views->get<std::int64_t>());
}

}  // namespace

// The settings path may come back empty; that shows only when a publication tries to read the
// file.
PublishingSetup default_publishing_setup() {
    const auto lookup = [](const char* name) { return std::getenv(name); };
    const desktop::RuntimeSettings built{std::string(build_config::kBackendUrl),
                                         std::string(build_config::kWebBaseUrl)};
    return {publishing_settings_path(lookup), std::string(build_config::kStillOwnerEmail),
            desktop::runtime_settings_from(built, lookup).settings.web_base_url};
}

Json publish_local_share_still(const PublishLocalStill& request, const PublishingSetup& setup) {
    check_input(request);
    // The settings are read anew for each publication, so an edited file takes effect without a
    // restart.
    Supabase backend(read_publishing_settings(setup.settings_file));
    const std::string owner = still_owner(backend, setup.still_owner_email);
    const std::string sketch_id = write_still(backend, request, owner);

    const Json links =
        backend.get_json("/rest/v1/sketch_public_links?sketch_id=eq." + percent_encoded(sketch_id) +
                         "&select=id,token,view_count,enabled");
    // When a still has several links, just the first in the answer is used.
    const Json* link = links.is_array() && !links.empty() ? &links.front() : nullptr;
    if (link != nullptr && !link->is_object()) link = nullptr;
    // Without a link this is an empty iterator; the test of link comes first below, so it is not
    // compared or followed.
    const auto kept = link != nullptr ? link->find("token") : Json::const_iterator();
    // A stored token survives only if it is a non-empty string and no rotation was requested.
    // Otherwise a new one replaces it in the same link row, and the URL changes with it.
    const bool keep = link != nullptr && !request.rotate_token && kept != link->end() &&
                      kept->is_string() && !kept->get<std::string>().empty();
    const std::string token = keep ? kept->get<std::string>() : random_hex(16);

    std::int64_t views = 0;
    if (link != nullptr) {
        views = stored_views(*link);
        const auto id = first_id(*link);
        // The update selects its row by this id, so a link without one cannot be changed.
        if (!id) throw CommandError("Failed to update link");
        // Publishing again also turns a disabled link back on. The view count is left out of the
        // update, so the stored number stays as it is.
        backend.send_json("PATCH", "/rest/v1/sketch_public_links?id=eq." + percent_encoded(*id),
                          Json{{"enabled", true},
                               {"token", token},
                               {"updated_at", request.updated_at},
                               {"user_id", request.user_id}});
    } else {
        backend.send_json("POST", "/rest/v1/sketch_public_links",
                          Json{{"enabled", true},
                               {"sketch_id", sketch_id},
                               {"token", token},
                               {"user_id", request.user_id}});
    }
    // viewCount is the number read before the update, or 0 for a new link.
    return Json{{"enabled", true},
                {"token", token},
                {"url", setup.web_base_url + "/view/" + token},
                {"viewCount", views}};
}

Json publish_local_share_still(const PublishLocalStill& request) {
    return publish_local_share_still(request, default_publishing_setup());
}

}  // namespace quillmoth::share_still
