#pragma once

#include <optional>

#include "quillmoth/backend/http_util.hpp"
#include "quillmoth/backend/service.hpp"

namespace quillmoth::backend {

// Answers the public view pages: `/view/{token}` (counts a view) and `/view/{token}/image`, the
// shared still as stored or the cloud sketch's content drawn by the drawing engine. A disabled or
// replaced token answers the not-found page. None for other paths.
std::optional<HttpResponse> answer_view_page(const HttpRequest& request, Service& service);

}  // namespace quillmoth::backend
