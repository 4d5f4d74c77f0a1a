#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace quillmoth::shell {

// The bundled backend, run by the program when its configured backend is the local one and
// nothing answers there, so that a fresh install works offline with nothing else running. It
// serves the user's data folder and ends with the program (also when the program dies).
class EmbeddedBackend {
  public:
    // Starts the backend at `program` on `port` serving `data_dir` and waits (bounded) until it
    // accepts connections. Nothing when it could not be started; the reason is logged.
    static std::unique_ptr<EmbeddedBackend> start(const std::filesystem::path& program,
                                                  std::uint16_t port,
                                                  const std::filesystem::path& data_dir);

    EmbeddedBackend(const EmbeddedBackend&) = delete;
    EmbeddedBackend& operator=(const EmbeddedBackend&) = delete;
    // Stops the backend and waits for it, so that its port is free once this returns.
    ~EmbeddedBackend();

    struct Token {};
    EmbeddedBackend(Token /*made by start*/, pid_t pid) : pid_(pid) {}

  private:
    pid_t pid_;
};

// Whether something accepts TCP connections on 127.0.0.1:`port`.
[[nodiscard]] bool local_port_answers(std::uint16_t port);

// The embedded default: when `backend_url` is a local address where nothing answers, the bundled
// backend found beside the program serves it from `data_dir`. Nothing otherwise.
[[nodiscard]] std::unique_ptr<EmbeddedBackend> start_embedded_backend_if_needed(
    const std::string& backend_url, const std::filesystem::path& data_dir);

}  // namespace quillmoth::shell
