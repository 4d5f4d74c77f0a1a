#pragma once

#include <optional>

#include "quillmoth/backend/http_util.hpp"
#include "quillmoth/backend/service.hpp"

namespace quillmoth::backend {

inline constexpr std::string_view kWebApiPrefix = "/api/desktop/";
inline constexpr std::string_view kFilesPrefix = "/files/";

// Answers the product's web API (`/api/desktop/account`, `support`, `inbox`, `live-session`,
// `share-still`) and the stored public files (`/files/...`); none for other paths. Requests carry
// the user's access token; refusals answer JSON objects with an `error` text.
std::optional<HttpResponse> answer_web_api(const HttpRequest& request, Service& service);

// The web API's answer to a request that is not signed in, from the request's head alone
// (before its body is read); none when the caller is let in.
std::optional<HttpResponse> refuse_web_api_caller(const HttpRequest& request,
                                                  const Service& service);

}  // namespace quillmoth::backend
