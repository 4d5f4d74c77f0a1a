#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "quillmoth/desktop/json.hpp"
#include "quillmoth/share_still/settings_file.hpp"

namespace quillmoth::share_still {

// Requests to the backend as its service: every request carries the service credential as
// `apikey` and as a bearer token. One object per publication; it is used from one thread only.
class Supabase {
  public:
    explicit Supabase(PublishingSettings settings);
    ~Supabase();
    Supabase(const Supabase&) = delete;
    Supabase& operator=(const Supabase&) = delete;

    // GET backend URL + path: the parsed answer. Throws CommandError with the transport's text,
    // "HTTP status …" for statuses of 400 and above, or the JSON reader's text.
    [[nodiscard]] Json get_json(std::string_view path);

    // POST or PATCH a JSON body ("Unsupported method" otherwise): null for an empty answer, else
    // the parsed answer. Other statuses outside 200-299 fail with the answer's body, or
    // "Request failed (status)" when it is empty.
    Json send_json(std::string_view method, std::string_view path, const Json& body,
                   std::optional<std::string_view> prefer = std::nullopt);

  private:
    struct Session;
    PublishingSettings settings_;
    std::unique_ptr<Session> session_;
};

// The `id` text of the first element of a non-empty array or of an object; none otherwise.
[[nodiscard]] std::optional<std::string> first_id(const Json& answer);

}  // namespace quillmoth::share_still
