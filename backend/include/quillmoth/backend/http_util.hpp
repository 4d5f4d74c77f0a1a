#pragma once

#include <boost/beast/http.hpp>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quillmoth::backend {

using HttpRequest = boost::beast::http::request<boost::beast::http::string_body>;
using HttpResponse = boost::beast::http::response<boost::beast::http::string_body>;
using Status = boost::beast::http::status;

// Slow work that makes an answer (drawing a sketch): the server runs it off its I/O threads.
using SlowAnswer = std::function<HttpResponse()>;
// An answer now, or the work that makes it.
using Routed = std::variant<HttpResponse, SlowAnswer>;

// Query or form parameters in their order of appearance, decoded ("+" is a space).
using QueryParams = std::vector<std::pair<std::string, std::string>>;

std::string_view path_of(const HttpRequest& request);
std::string_view query_of(const HttpRequest& request);
std::optional<std::string> percent_decode(std::string_view text, bool plus_is_space = true);
std::string percent_encode(std::string_view text);
// Answers none when an escape is malformed.
std::optional<QueryParams> parse_query(std::string_view text);
std::optional<std::string> param(const QueryParams& params, std::string_view name);
std::string header(const HttpRequest& request, std::string_view name);

// The server writes the client's network address into this header of every request it reads,
// replacing whatever the client sent, so that handlers can limit attempts per address.
inline constexpr std::string_view kPeerAddressHeader = "x-quillmoth-peer-address";
std::string html_escape(std::string_view text);

// Files and images that users uploaded: the browser may neither run them nor guess another type.
void mark_user_content(HttpResponse& response);
// Whether every header value is free of control characters (a CR or LF would end the header and
// let the value write headers or a response of its own).
bool header_values_are_safe(const HttpResponse& response);

HttpResponse json_response(const HttpRequest& request, Status status, const nlohmann::json& body);
HttpResponse html_response(const HttpRequest& request, Status status, std::string body);
HttpResponse redirect_response(const HttpRequest& request, const std::string& location);

}  // namespace quillmoth::backend
