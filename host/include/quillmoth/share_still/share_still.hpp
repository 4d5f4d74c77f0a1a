#pragma once

#include <cstdint>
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

// Publishes the still and answers the public link record. Not available in this build yet: it
// fails with a fixed text so that callers fall back to their own error handling.
[[nodiscard]] Json publish_local_share_still(const PublishLocalStill& request);

}  // namespace quillmoth::share_still
