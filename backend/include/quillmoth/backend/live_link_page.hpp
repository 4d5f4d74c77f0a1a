#pragma once

#include <optional>
#include <string_view>

#include "quillmoth/backend/http_util.hpp"
#include "quillmoth/backend/service.hpp"

namespace quillmoth::backend {

inline constexpr std::string_view kLiveLinkPrefix = "/sketch/live/";

// Answers `/sketch/live/{token}`, the link a host shares: a page telling the visitor how to join
// the session in the program. It says nothing about the session itself, so the page reveals no
// more than the link already does. None for other paths.
std::optional<Routed> answer_live_link_page(const HttpRequest& request, Service& service);

}  // namespace quillmoth::backend
