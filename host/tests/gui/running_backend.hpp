#pragma once

#include <charconv>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>

#include "gui_support.hpp"
#include "running_app.hpp"
#include "temp_dir.hpp"

namespace quillmoth::gui_testing {

// The real backend on a port it picks itself, serving its data folder `data_dir`. Ready once it
// has announced its port and answers its health check.
class RunningBackend {
  public:
    RunningBackend(const std::filesystem::path& data_dir, const std::string& log_name)
        : log_(artifacts_dir() / log_name),
          process_({required_env("QM_BACKEND_BIN"), "--port", "0", "--data-dir", data_dir.string()},
                   environment_with({}), log_) {
        std::optional<std::uint16_t> announced;
        poll_until([&] {
            announced = announced_port(quillmoth::testing::read_text(log_));
            return announced.has_value() || process_.exit_status().has_value();
        });
        if (!announced) throw std::runtime_error("the backend did not start; see " + log_.string());
        port_ = *announced;
        const bool healthy = poll_until([this] {
            try {
                return http_request(port_, "GET", "/health").status == 200;
            } catch (const std::exception&) {
                return false;
            }
        });
        if (!healthy) throw std::runtime_error("the backend does not answer its health check");
    }

    [[nodiscard]] std::uint16_t port() const { return port_; }
    [[nodiscard]] std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

    // The environment that points the program's page at this backend.
    [[nodiscard]] std::map<std::string, std::string> program_environment() const {
        return {{"QUILLMOTH_BACKEND_URL", url()}, {"QUILLMOTH_WEB_BASE_URL", url()}};
    }

  private:
    // The port of the line the backend prints once it listens, when the whole line is there.
    static std::optional<std::uint16_t> announced_port(const std::string& output) {
        constexpr std::string_view kAnnouncement =
            "quillmoth-backend listening on http://127.0.0.1:";
        const auto at = output.find(kAnnouncement);
        if (at == std::string::npos) return std::nullopt;
        const auto digits = at + kAnnouncement.size();
        const auto end = output.find('\n', digits);
        if (end == std::string::npos) return std::nullopt;
        std::uint16_t port = 0;
        const auto [stop, error] =
            std::from_chars(output.data() + digits, output.data() + end, port);
        if (error != std::errc() || stop != output.data() + end || port == 0) return std::nullopt;
        return port;
    }

    std::filesystem::path log_;
    Process process_;
    std::uint16_t port_ = 0;
};

}  // namespace quillmoth::gui_testing
