#pragma once

#include <X11/Xlib.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "quillmoth/desktop/json.hpp"

namespace quillmoth::gui_testing {

// Checks `condition` again and again, a short pause apart, until it holds or the attempts run out;
// answers whether it held. Used instead of fixed sleeps.
bool poll_until(const std::function<bool()>& condition, int attempts = 600);

// A TCP port that was free a moment ago (bound to port 0 and released).
[[nodiscard]] std::uint16_t free_port();

// A child process; ended (SIGTERM, then SIGKILL) when destroyed if still running.
class Process {
  public:
    Process(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
            const std::filesystem::path& output_file = "/dev/null");
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    ~Process();

    [[nodiscard]] pid_t pid() const { return pid_; }
    // The exit status once the process has ended; nothing while it runs.
    [[nodiscard]] std::optional<int> exit_status();
    // Waits (bounded) for the end; the exit status, or nothing if it did not end.
    std::optional<int> wait_for_exit();
    void terminate();

  private:
    pid_t pid_ = -1;
    std::optional<int> status_;
};

// The environment of this process with `overrides` applied.
[[nodiscard]] std::map<std::string, std::string> environment_with(
    const std::map<std::string, std::string>& overrides);

// An X server of its own on a free display, with a small window manager.
class VirtualDesktop {
  public:
    VirtualDesktop(int width, int height, const std::filesystem::path& home);
    VirtualDesktop(const VirtualDesktop&) = delete;
    VirtualDesktop& operator=(const VirtualDesktop&) = delete;
    ~VirtualDesktop();

    [[nodiscard]] const std::string& display_name() const { return display_name_; }
    [[nodiscard]] Display* display() const { return display_; }

  private:
    std::optional<Process> server_;
    std::optional<Process> window_manager_;
    std::string display_name_;
    Display* display_ = nullptr;
};

// Plain HTTP/1.1 over loopback; answers the status code and the body.
struct HttpAnswer {
    int status = 0;
    std::string headers;
    std::string body;
};
[[nodiscard]] HttpAnswer http_request(std::uint16_t port, const std::string& method,
                                      const std::string& path, const std::string& body = "");

// A WebDriver session on a running program, through WebKitWebDriver.
class WebDriver {
  public:
    WebDriver(std::uint16_t inspector_port, const std::map<std::string, std::string>& env);
    WebDriver(const WebDriver&) = delete;
    WebDriver& operator=(const WebDriver&) = delete;
    ~WebDriver();

    // Runs `script` in the page and answers its return value.
    Json execute(const std::string& script, const Json& args = Json::array());
    // Runs `script` whose last argument is the completion callback.
    Json execute_async(const std::string& script, const Json& args = Json::array());
    // invoke(name, args) through the page's bridge: {"ok": value} or {"error": text}.
    Json invoke(const std::string& name, const Json& args = Json::object());

  private:
    Json post(const std::string& path, const Json& body);

    std::uint16_t port_;
    std::optional<Process> driver_;
    std::string session_;
};

// X11 views of a top-level window.
struct WindowGeometry {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int depth = 0;
    bool operator==(const WindowGeometry&) const = default;
};

class X11Inspector {
  public:
    explicit X11Inspector(Display* display) : display_(display) {}
    // The managed top-level window of process `pid`, if it has one.
    [[nodiscard]] std::optional<Window> client_window_of(pid_t pid) const;
    [[nodiscard]] WindowGeometry geometry(Window window) const;
    [[nodiscard]] std::vector<std::string> net_wm_state(Window window) const;
    [[nodiscard]] std::optional<Window> active_window() const;
    // Decorations flag of _MOTIF_WM_HINTS (nothing when the property is absent).
    [[nodiscard]] std::optional<long> motif_decorations(Window window) const;
    // Minimum size from WM_NORMAL_HINTS.
    [[nodiscard]] std::optional<std::pair<int, int>> min_size(Window window) const;
    void request_size(Window window, int width, int height) const;
    // The colour (0xRRGGBB) of a pixel of the screen.
    [[nodiscard]] unsigned long screen_pixel(int x, int y) const;
    // Whether anything but black shows inside the window (sampled on a 16-pixel grid).
    [[nodiscard]] bool shows_content(const WindowGeometry& area) const;
    // The screen's pixels inside `area` as RGB rows.
    [[nodiscard]] std::vector<unsigned char> screen_rgb(const WindowGeometry& area) const;
    // Saves the whole screen as a PNG file.
    void save_screenshot(const std::filesystem::path& file) const;

  private:
    Display* display_;
};

}  // namespace quillmoth::gui_testing
