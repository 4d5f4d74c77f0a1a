/*
 * Downloads one address into memory with blocking libsoup calls and reports failures as
 * UpdateError. The status and the announced length are judged before the body is read, and the
 * read loop then holds the real byte count to the caller's limit. The calling thread waits for the
 * whole transfer.
 */
#include "quillmoth/update/http_fetch.hpp"

#include <libsoup/soup.h>

#include <memory>

#include "quillmoth/update/minisign.hpp"

namespace quillmoth::update {
namespace {

struct GObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T>
using Owned = std::unique_ptr<T, GObjectUnref>;

struct ErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};

// Takes ownership of the GError, which is freed as the throw leaves this function, after its
// message was copied into the exception. The fallback covers a null error or message.
[[noreturn]] void fail_with(GError* raw, const std::string& fallback) {
    const std::unique_ptr<GError, ErrorFree> error(raw);
    throw UpdateError(error && error->message ? error->message : fallback);
}

}  // namespace

std::vector<std::uint8_t> fetch_bytes(const std::string& url, std::size_t max_bytes) {
    // A session of its own: sessions are used from one thread only.
    const Owned<SoupSession> session(soup_session_new());
    soup_session_set_timeout(session.get(), 60);
    const Owned<SoupMessage> message(soup_message_new("GET", url.c_str()));
    if (!message) throw UpdateError("The update address is not valid.");
    GError* error = nullptr;
    const Owned<GInputStream> stream(
        soup_session_send(session.get(), message.get(), nullptr, &error));
    if (!stream) fail_with(error, "Could not reach the update server.");
    const auto status = soup_message_get_status(message.get());
    // No content is a normal answer and gives an empty result.
    if (status == SOUP_STATUS_NO_CONTENT) return {};
    if (status != SOUP_STATUS_OK) {
        throw UpdateError("The update server answered " + std::to_string(status) + ".");
    }
    const goffset announced =
        soup_message_headers_get_content_length(soup_message_get_response_headers(message.get()));
    // A missing length header reads as 0 and skips this early refusal; the loop below still
    // counts.
    if (announced > 0 && static_cast<std::uint64_t>(announced) > max_bytes) {
        throw UpdateError("The update is larger than allowed.");
    }

    std::vector<std::uint8_t> body;
    std::vector<std::uint8_t> chunk(64 * 1024);
    for (;;) {
        const gssize got =
            g_input_stream_read(stream.get(), chunk.data(), chunk.size(), nullptr, &error);
        if (got < 0) fail_with(error, "The update download was interrupted.");
        if (got == 0) break;
        // Tested before the append, so the body never exceeds the limit: with a limit of 100 and
        // 90 bytes held, a read of 10 is kept and one of 11 throws.
        if (body.size() + static_cast<std::size_t>(got) > max_bytes) {
            throw UpdateError("The update is larger than allowed.");
        }
        body.insert(body.end(), chunk.begin(), chunk.begin() + got);
    }
    if (announced > 0 && body.size() != static_cast<std::uint64_t>(announced)) {
        throw UpdateError("The update download was interrupted.");
    }
    return body;
}

}  // namespace quillmoth::update
