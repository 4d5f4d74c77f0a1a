#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "quillmoth/desktop/json.hpp"

namespace quillmoth::share_still {

// The arguments of publishing a still of a local sketch.
struct PublishLocalStill {
    std::string local_key;
    std::string title;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::string snapshot;
    std::string thumbnail;
    bool rotate_token = false;
    std::string user_id;
    std::string updated_at;
};

// Where the fallback finds the backend and whom the published stills belong to.
struct PublishingSetup {
    std::filesystem::path settings_file;  // dotenv text with the backend URL and service credential
    std::string still_owner_email;        // the reserved address of the internal account
    std::string web_base_url;             // public links are this + "/view/" + token
};

// The setup of this program: the settings file the local backend writes (see settings_file.hpp),
// the reserved address of the build and the web base URL the program runs with.
[[nodiscard]] PublishingSetup default_publishing_setup();

// Publishes the still as a row owned by the internal account, with a public link to it, and
// answers {enabled, token, url, viewCount}. Throws CommandError with the text the page shows.
// Blocks on network requests: it must not run on the window's thread.
[[nodiscard]] Json publish_local_share_still(const PublishLocalStill& request,
                                             const PublishingSetup& setup);
[[nodiscard]] Json publish_local_share_still(const PublishLocalStill& request);

}  // namespace quillmoth::share_still
