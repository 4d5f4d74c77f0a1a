#pragma once

#include <filesystem>
#include <optional>

#include "quillmoth/backend/http_util.hpp"

namespace quillmoth::backend {

inline constexpr std::string_view kFeedPath = "/desktop/update.json";
inline constexpr std::string_view kReleasesPrefix = "/desktop/releases/";

// The self-update feed: `/desktop/update.json` answers `DATA_DIR/releases/update.json` as it is
// (204 when there is none: no update), and `/desktop/releases/NAME` the release files beside it.
// The feed's format and signatures are the updater's; the backend only publishes the files.
std::optional<HttpResponse> answer_update_feed(const HttpRequest& request,
                                               const std::filesystem::path& data_dir);

}  // namespace quillmoth::backend
