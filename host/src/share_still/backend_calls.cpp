/*
 * Sends JSON requests to a Supabase backend through libsoup and reports failures as CommandError.
 * get_json and send_json append a path to the configured address and share Session::exchange,
 * which adds the credentials, sends the request and reads the whole answer. exchange throws for a
 * bad address, a transport error or an oversized body; judging the HTTP status is left to its two
 * callers. first_id then picks a row's id out of a parsed answer.
 */
#include "quillmoth/share_still/backend_calls.hpp"

#include <libsoup/soup.h>

#include "quillmoth/desktop/command_error.hpp"
#include "quillmoth/desktop/request_json.hpp"
#include "shell/gobject_ptr.hpp"

namespace quillmoth::share_still {
namespace {

// Each request is short; a backend that stops answering must not hold the command queue forever.
constexpr guint kTimeoutSeconds = 30;
// Answers are rows and user lists; the largest is a still row with its picture.
constexpr std::size_t kMaxAnswerBytes = 64u * 1024 * 1024;

template <typename T>
using Owned = shell::GObjectPtr<T>;

// Holds its own copies, so it stays valid after exchange releases the message and the stream.
struct Answer {
    guint status = 0;
    std::string reason;
    std::string body;
};

// Takes ownership of raw, which may be null; a null error gives the general message.
[[noreturn]] void fail_with(GError* raw) {
    const shell::GErrorPtr error(raw);
    if (error && g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_TIMED_OUT)) {
        throw CommandError("The backend did not answer within " + std::to_string(kTimeoutSeconds) +
                           " seconds.");
    }
    throw CommandError(error && error->message ? error->message : "Could not reach the backend.");
}

std::string read_all(GInputStream* stream) {
    std::string body;
    std::string chunk(64 * 1024, '\0');
    for (;;) {
        GError* error = nullptr;
        const gssize got = g_input_stream_read(stream, chunk.data(), chunk.size(), nullptr, &error);
        if (got < 0) fail_with(error);
        if (got == 0) return body;
        // Checked before appending, so body never grows past the limit.
        if (body.size() + static_cast<std::size_t>(got) > kMaxAnswerBytes) {
            throw CommandError("The backend's answer is larger than allowed.");
        }
        body.append(chunk.data(), static_cast<std::size_t>(got));
    }
}

Json parsed(const std::string& body) {
    return desktop::parse_request_json(body).value;
}

std::string status_error(const Answer& answer, const std::string& url) {
    return "HTTP status " + std::to_string(answer.status) + " " + answer.reason + " for url (" +
           url + ")";
}

}  // namespace

struct Supabase::Session {
    Owned<SoupSession> soup{soup_session_new()};

    // Blocks the calling thread until the whole answer is read. A null body sends no content and
    // no content type, as for GET.
    Answer exchange(const PublishingSettings& settings, const char* method, const std::string& url,
                    const std::string* body, std::optional<std::string_view> prefer) {
        const Owned<SoupMessage> message(soup_message_new(method, url.c_str()));
        // libsoup returns null when it cannot parse the URL.
        if (!message) throw CommandError("The backend address is not valid.");
        // A redirect must not carry the credential anywhere else.
        soup_message_add_flags(message.get(), SOUP_MESSAGE_NO_REDIRECT);
        SoupMessageHeaders* headers = soup_message_get_request_headers(message.get());
        // The same key goes into both headers, as Supabase expects it for its gateway and for the
        // service behind it.
        soup_message_headers_replace(headers, "apikey", settings.service_key.c_str());
        const std::string bearer = "Bearer " + settings.service_key;
        soup_message_headers_replace(headers, "Authorization", bearer.c_str());
        if (prefer) soup_message_headers_replace(headers, "Prefer", std::string(*prefer).c_str());
        if (body != nullptr) {
            const shell::GBytesPtr bytes(
                g_bytes_new(body->data(), body->size()));
            soup_message_set_request_body_from_bytes(message.get(), "application/json",
                                                     bytes.get());
        }
        GError* error = nullptr;
        const Owned<GInputStream> stream(
            soup_session_send(soup.get(), message.get(), nullptr, &error));
        if (!stream) fail_with(error);
        Answer answer;
        answer.body = read_all(stream.get());
        answer.status = soup_message_get_status(message.get());
        // The phrase may be null, which must not be assigned to a std::string.
        const char* reason = soup_message_get_reason_phrase(message.get());
        answer.reason = reason != nullptr ? reason : "";
        return answer;
    }
};

Supabase::Supabase(PublishingSettings settings)
    : settings_(std::move(settings)), session_(std::make_unique<Session>()) {
    // The first limit covers waits on the network, the second how long an unused connection stays
    // open for reuse.
    soup_session_set_timeout(session_->soup.get(), kTimeoutSeconds);
    soup_session_set_idle_timeout(session_->soup.get(), kTimeoutSeconds);
}

Supabase::~Supabase() = default;

Json Supabase::get_json(std::string_view path) {
    const std::string url = settings_.backend_url + std::string(path);
    const Answer answer = session_->exchange(settings_, "GET", url, nullptr, std::nullopt);
    if (answer.status >= 400) throw CommandError(status_error(answer, url));
    return parsed(answer.body);
}

Json Supabase::send_json(std::string_view method, std::string_view path, const Json& body,
                         std::optional<std::string_view> prefer) {
    if (method != "POST" && method != "PATCH") throw CommandError("Unsupported method");
    const std::string url = settings_.backend_url + std::string(path);
    // Invalid UTF-8 is replaced in the output; the default handler would throw a JSON exception
    // instead of a CommandError.
    const std::string text = body.dump(-1, ' ', false, Json::error_handler_t::replace);
    const Answer answer =
        session_->exchange(settings_, std::string(method).c_str(), url, &text, prefer);
    if (answer.status >= 400) throw CommandError(status_error(answer, url));
    // Statuses from 400 up were reported with the URL above. What is left here is, for example, a
    // 302 that was not followed: it reports the answer's body, or "Request failed (302)" when that
    // is empty.
    if (answer.status < 200 || answer.status > 299) {
        throw CommandError(answer.body.empty()
                               ? "Request failed (" + std::to_string(answer.status) + ")"
                               : answer.body);
    }
    // A write that returns no row has an empty body, which the parser would not accept as JSON, so
    // it becomes null.
    if (answer.body.empty()) return nullptr;
    return parsed(answer.body);
}

// Accepts a list of rows or a single object: [{"id":"a"},{"id":"b"}] gives "a". An empty list, a
// null answer or an id that is not a string gives nullopt.
std::optional<std::string> first_id(const Json& answer) {
    const Json* row = nullptr;
    if (answer.is_array() && !answer.empty()) row = &answer.front();
    if (answer.is_object()) row = &answer;
    if (row == nullptr || !row->is_object()) return std::nullopt;
    const auto id = row->find("id");
    if (id == row->end() || !id->is_string()) return std::nullopt;
    return id->get<std::string>();
}

}  // namespace quillmoth::share_still
