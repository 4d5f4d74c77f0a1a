/*
 * Serves files from the releases folder inside the data directory: update.json for the feed path,
 * or the named file for a path under the releases prefix. A path that is neither gives nullopt,
 * which leaves the request unanswered here; otherwise the result is a finished response. The file
 * is read whole into memory on each request, so a replaced file is served from the next request
 * on.
 */
#include "quillmoth/backend/update_feed.hpp"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace quillmoth::backend {
namespace http = boost::beast::http;
namespace {

// Names only: no folders, nothing hidden, so a request never leaves the releases folder.
bool safe_file_name(std::string_view name) {
    return !name.empty() && name.size() <= 200 && name.front() != '.' &&
           std::all_of(name.begin(), name.end(), [](char c) {
               return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '.' || c == '_' || c == '-';
           });
}

std::optional<std::string> read_file(const std::filesystem::path& path) {
    std::error_code ec;
    // With the error code passed in, a missing path yields false instead of an exception. Folders
    // are turned away here as well.
    if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

std::optional<HttpResponse> answer_update_feed(const HttpRequest& request,
                                               const std::filesystem::path& data_dir) {
    const std::string_view path = path_of(request);
    const bool feed = path == kFeedPath;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    if (!feed && path.rfind(kReleasesPrefix, 0) != 0) return std::nullopt;
    if (request.method() != http::verb::get && request.method() != http::verb::head) {
        return json_response(request, Status::method_not_allowed,
                             {{"error", "Method not allowed"}});
    }
    const std::string_view name =
        feed ? std::string_view("update.json") : path.substr(kReleasesPrefix.size());
    if (!safe_file_name(name))
        return json_response(request, Status::not_found, {{"error", "Not found"}});
    auto body = read_file(data_dir / "releases" / std::string(name));
    if (!body) {
        // A missing update.json is answered with 204 and no body, while a missing release file is
        // a 404.
        if (feed) return HttpResponse{Status::no_content, request.version()};
        return json_response(request, Status::not_found, {{"error", "Not found"}});
    }
    HttpResponse response{Status::ok, request.version()};
    response.set(http::field::content_type, feed ? "application/json" : "application/octet-stream");
    response.set(http::field::cache_control, "no-store");
    response.body() = std::move(*body);
    return response;
}

}  // namespace quillmoth::backend
