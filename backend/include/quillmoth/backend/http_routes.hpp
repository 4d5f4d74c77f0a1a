#pragma once

#include "quillmoth/backend/http_util.hpp"
#include "quillmoth/backend/service.hpp"

namespace quillmoth::backend {

// Answers one HTTP request. The page is served from another origin (the program's own assets or
// the development server), so every answer allows cross-origin reads.
HttpResponse route_request(const HttpRequest& request, Service& service);

// Whether answering may hash a password (sign-up, sign-in, consent, password change, accounts
// made by the service): such requests are answered off the I/O threads.
bool hashes_passwords(const HttpRequest& request);

}  // namespace quillmoth::backend
