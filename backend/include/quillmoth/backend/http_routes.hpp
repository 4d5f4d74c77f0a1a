#pragma once

#include <boost/beast/http.hpp>

#include "quillmoth/backend/database.hpp"

namespace quillmoth::backend {

using HttpRequest = boost::beast::http::request<boost::beast::http::string_body>;
using HttpResponse = boost::beast::http::response<boost::beast::http::string_body>;

// Answers one HTTP request. The page is served from another origin (the program's own assets or
// the development server), so every answer allows cross-origin reads.
HttpResponse route_request(const HttpRequest& request, Database& database);

}  // namespace quillmoth::backend
