/*
 * Runs the OAuth callback listener on a detached background thread, on a port that the environment
 * can override. A thread that cannot start is reported to the caller of start() as an exception,
 * whereas a socket error comes later, on the listener thread, and is only logged.
 */
#include "quillmoth/oauth/oauth.hpp"

#include <pthread.h>

#include <charconv>
#include <cstdlib>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <thread>

#include "quillmoth/desktop/log.hpp"
#include "quillmoth/oauth/callback_http.hpp"

namespace quillmoth::oauth {

std::uint16_t callback_port_from_environment() {
    const char* value = std::getenv("QUILLMOTH_OAUTH_CALLBACK_PORT");
    if (value == nullptr) return kDefaultCallbackPort;
    const std::string_view text(value);
    std::uint16_t port = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
    // The whole text must be a number from 1 to 65535: "8080x" leaves a rest, "70000" overflows
    // and "0" is refused, so all three give the default.
    if (error != std::errc() || end != text.data() + text.size() || port == 0) {
        return kDefaultCallbackPort;
    }
    return port;
}

// Holding a share of the sink keeps it alive while serve() uses it by reference.
void run_server(std::shared_ptr<CallbackSink> sink, std::uint16_t port) {
    try {
        CallbackServer server(port);
        log_line("OAuth callback listening on " + redirect_url(server.port()));
        server.serve(*sink);
    } catch (const std::system_error& error) {
        log_line("OAuth callback server could not bind 127.0.0.1:" + std::to_string(port) + ": " +
                 error.code().message());
    }
}

void start(std::shared_ptr<CallbackSink> sink) {
    const std::uint16_t port = callback_port_from_environment();
    try {
        std::thread listener([sink = std::move(sink), port]() mutable {
            (void)pthread_setname_np(pthread_self(), "oauth-callback");
            run_server(std::move(sink), port);
        });
        // The listener lives as long as the process and is never joined.
        listener.detach();
    } catch (const std::system_error&) {
        throw std::runtime_error("failed to spawn oauth callback thread");
    }
}

}  // namespace quillmoth::oauth
