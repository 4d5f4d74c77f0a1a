#pragma once

#include <cstdint>
#include <string>

namespace quillmoth::oauth {

// What the listener does to the rest of the program; called on the listener's thread, so an
// implementation must hand the work to the main thread itself.
class CallbackSink {
  public:
    virtual ~CallbackSink() = default;
    // Un-minimise the main window and give it the keyboard focus.
    virtual void raise_main_window() = 0;
    // Deliver the "oauth-callback" event with the full callback URL.
    virtual void emit_callback(const std::string& url) = 0;
};

// The loopback listener that receives the browser's sign-in callback. Connections are served
// strictly one after another.
class CallbackServer {
  public:
    // Binds 127.0.0.1:`port` (0 picks a free port). Throws std::system_error.
    explicit CallbackServer(std::uint16_t port);
    CallbackServer(const CallbackServer&) = delete;
    CallbackServer& operator=(const CallbackServer&) = delete;
    ~CallbackServer();

    [[nodiscard]] std::uint16_t port() const { return port_; }

    // Serves connections until stop() is called.
    void serve(CallbackSink& sink);
    // Safe to call from any thread; makes serve() return after the connection in progress.
    void stop();

  private:
    void serve_connection(int client, CallbackSink& sink) const;

    int listen_fd_ = -1;
    int wake_read_fd_ = -1;
    int wake_write_fd_ = -1;
    std::uint16_t port_ = 0;
};

}  // namespace quillmoth::oauth
