#pragma once

#include <optional>

#include "quillmoth/backend/http_util.hpp"
#include "quillmoth/backend/service.hpp"

namespace quillmoth::backend {

inline constexpr std::string_view kRestPrefix = "/rest/v1/";

// Answers the table interface under /rest/v1/<table> (select, insert, update, delete with
// filters, counts and single-row reads); none for other paths.
std::optional<HttpResponse> answer_rest(const HttpRequest& request, Service& service);

// The table interface's answer to a request without a valid API key or token, from the request's
// head alone (before its body is read); none when the caller is let in.
std::optional<HttpResponse> refuse_rest_caller(const HttpRequest& request, const Service& service);

}  // namespace quillmoth::backend
