#pragma once

#include "quillmoth/backend/http_util.hpp"
#include "quillmoth/backend/service.hpp"

namespace quillmoth::backend {

// Answers one HTTP request. The page is served from another origin (the program's own assets or
// the development server), so every answer allows cross-origin reads.
HttpResponse route_request(const HttpRequest& request, Service& service);

}  // namespace quillmoth::backend
