#pragma once

#include <optional>

#include "quillmoth/backend/http_util.hpp"
#include "quillmoth/backend/service.hpp"

namespace quillmoth::backend {

inline constexpr std::string_view kViewPrefix = "/view/";

// A published still (a JPEG or PNG image) is at most this large once decoded.
inline constexpr std::size_t kMaxStillBytes = 64 * 1024 * 1024;

// Answers the public view pages: `/view/{token}` (counts a view) and `/view/{token}/image`, the
// shared still as stored or the cloud sketch's content drawn by the drawing engine, made once per
// change of the sketch (slow work when it is not made yet). A disabled or replaced token answers
// the not-found page. None for other paths.
std::optional<Routed> answer_view_page(const HttpRequest& request, Service& service);

}  // namespace quillmoth::backend
