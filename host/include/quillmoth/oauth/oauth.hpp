#pragma once

#include <cstdint>
#include <memory>

#include "quillmoth/oauth/callback_server.hpp"

namespace quillmoth::oauth {

// The listener's port: 19847, unless QUILLMOTH_OAUTH_CALLBACK_PORT names another one (tests).
[[nodiscard]] std::uint16_t callback_port_from_environment();

// The listener thread's body: binds, logs, and serves for the life of the process. A failed bind
// is logged and ends the thread.
void run_server(std::shared_ptr<CallbackSink> sink, std::uint16_t port);

// Starts run_server on its own thread named "oauth-callback" and returns at once. Throws
// std::runtime_error("failed to spawn oauth callback thread").
void start(std::shared_ptr<CallbackSink> sink);

}  // namespace quillmoth::oauth
