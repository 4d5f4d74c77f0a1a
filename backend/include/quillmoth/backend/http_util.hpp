#pragma once

#include <boost/beast/http.hpp>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmoth::backend {

using HttpRequest = boost::beast::http::request<boost::beast::http::string_body>;
using HttpResponse = boost::beast::http::response<boost::beast::http::string_body>;
using Status = boost::beast::http::status;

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

HttpResponse json_response(const HttpRequest& request, Status status, const nlohmann::json& body);
HttpResponse html_response(const HttpRequest& request, Status status, std::string body);
HttpResponse redirect_response(const HttpRequest& request, const std::string& location);

}  // namespace quillmoth::backend
