#pragma once

#include "quillmoth/backend/http_util.hpp"
#include "quillmoth/backend/service.hpp"

namespace quillmoth::backend {

// Answers one HTTP request, or hands back the slow work that will. The page is served from another
// origin (the program's own assets or the development server), so every answer allows
// cross-origin reads.
Routed route(const HttpRequest& request, Service& service);
// Runs the slow work of `route` and finishes its answer like any other.
HttpResponse run_slow_answer(const HttpRequest& request, const SlowAnswer& work);
// Decided from a request's head before its body is read: the answer to a caller without the
// credentials its path needs (finished), or none to read on.
std::optional<HttpResponse> refuse_before_body(const HttpRequest& head, const Service& service);
// The largest body a request to `path` may carry: sketch contents for the table interface and
// the web API, little elsewhere.
std::uint64_t body_limit(std::string_view path);

// Both in one: slow work runs on the calling thread.
HttpResponse route_request(const HttpRequest& request, Service& service);

// Whether answering may hash a password (sign-up, sign-in, consent, password change, accounts
// made by the service): such requests are answered off the I/O threads.
bool hashes_passwords(const HttpRequest& request);

}  // namespace quillmoth::backend
