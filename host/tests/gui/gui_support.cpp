/*
 * Supplies what the GUI tests stand on: child processes, a private X server with a window manager,
 * a small HTTP client, a WebDriver session, and readings of windows and screen pixels.
 * VirtualDesktop runs Xvfb and openbox as Process objects, and X11Inspector reads the properties
 * that the window manager and the programs set on that display. WebDriver starts its driver on a
 * port from free_port() and sends it commands through http_request(). Slow starts and exits are
 * awaited with poll_until(), and a Process ends its child when it is destroyed.
 */
#include "gui_support.hpp"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <stdexcept>

#include "tcp_client.hpp"

extern char** environ;

namespace quillmoth::gui_testing {
namespace {

// Sets the length of a wait: 200 attempts take about 5 seconds, plus the time the condition itself
// needs.
constexpr int kPollIntervalMs = 25;

// Xlib's default handler ends the whole process on an error. A window can disappear between being
// listed and being asked about, so errors are dropped here and the failed call reports through its
// return value.
int ignore_x_errors(Display*, XErrorEvent*) {
    return 0;
}

// Returns the raw bytes and sets count to the number of items, not bytes. A missing property gives
// an empty result and a count of 0, and so does one of another type.
std::vector<unsigned char> window_property(Display* display, Window window, const char* name,
                                           Atom type, unsigned long* count) {
    Atom actual_type = None;
    int actual_format = 0;
    unsigned long items = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    const Atom property = XInternAtom(display, name, False);
    *count = 0;
    // The length is in 32-bit units, so at most 1024 format-32 items are read and a longer list is
    // cut off there.
    if (XGetWindowProperty(display, window, property, 0, 1024, False, type, &actual_type,
                           &actual_format, &items, &remaining, &data) != Success ||
        data == nullptr) {
        return {};
    }
    // Format-32 items are longs in Xlib's buffers.
    const std::size_t item_size = actual_format == 32 ? sizeof(long) : actual_format / 8U;
    // Copied so that Xlib's buffer can be released at once. Where a long has 8 bytes, three
    // format-32 items make 24 bytes.
    std::vector<unsigned char> bytes(data, data + items * item_size);
    XFree(data);
    *count = items;
    return bytes;
}

// For format-32 properties only: the copy takes count longs, and items of 8 or 16 bits would
// supply fewer bytes than that.
std::vector<long> long_property(Display* display, Window window, const char* name, Atom type) {
    unsigned long count = 0;
    const auto bytes = window_property(display, window, name, type, &count);
    std::vector<long> values(count);
    if (count > 0) std::memcpy(values.data(), bytes.data(), count * sizeof(long));
    return values;
}

}  // namespace

// Checks before the first wait and once more after the last, so the condition runs up to attempts
// + 1 times. It stops at the first true, which matters for conditions that click or open a
// session.
bool poll_until(const std::function<bool()>& condition, int attempts) {
    for (int attempt = 0; attempt < attempts; ++attempt) {
        if (condition()) return true;
        (void)::poll(nullptr, 0, kPollIntervalMs);
    }
    return condition();
}

// The port field stays 0, which asks the kernel to pick a port; getsockname() then tells which
// one. The socket is closed before returning so that the caller's server can bind the port, which
// is therefore not reserved.
std::uint16_t free_port() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(fd);
        throw std::runtime_error("no free port");
    }
    ::close(fd);
    return ntohs(address.sin_port);
}

// Copies this process's environment and lets the overrides win.
std::map<std::string, std::string> environment_with(
    const std::map<std::string, std::string>& overrides) {
    std::map<std::string, std::string> env;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text(*entry);
        // Splits at the first equals sign, so a value may contain more of them: A=b=c gives the
        // name A and the value b=c.
        const auto equals = text.find('=');
        if (equals != std::string::npos) env[text.substr(0, equals)] = text.substr(equals + 1);
    }
    for (const auto& [key, value] : overrides) env[key] = value;
    return env;
}

// Starts argv[0], which must be a path since execve() does not search PATH. The child gets exactly
// the variables in env; nothing is added from this process, so callers that want its environment
// go through environment_with().
Process::Process(const std::vector<std::string>& argv,
                 const std::map<std::string, std::string>& env,
                 const std::filesystem::path& output_file) {
    // All the texts are stored before any pointer is taken, because a growing vector moves its
    // strings and would leave earlier pointers dangling. The copies also give execve() the
    // writable char pointers it asks for.
    std::vector<std::string> env_texts;
    for (const auto& [key, value] : env) env_texts.push_back(key + "=" + value);
    std::vector<char*> env_pointers;
    for (auto& text : env_texts) env_pointers.push_back(text.data());
    env_pointers.push_back(nullptr);
    std::vector<std::string> args = argv;
    std::vector<char*> arg_pointers;
    for (auto& arg : args) arg_pointers.push_back(arg.data());
    arg_pointers.push_back(nullptr);
    // Close-on-exec applies to this descriptor but not to its dup2() copies, so the program sees
    // the file as its standard output and error alone.
    const int output = ::open(output_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);

    // The arrays are ready before the fork, so the child has only plain system calls left to make,
    // with no memory allocation in between.
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    // The child moves to its own process group, so a Ctrl-C in the terminal does not hit it
    // directly. If execve() fails it ends with 127, the shell's code for a command not found, and
    // _exit() skips the exit handlers and buffers copied from the parent.
    if (pid_ == 0) {
        ::setpgid(0, 0);
        if (output >= 0) {
            ::dup2(output, STDOUT_FILENO);
            ::dup2(output, STDERR_FILENO);
        }
        ::execve(arg_pointers[0], arg_pointers.data(), env_pointers.data());
        ::_exit(127);
    }
    if (output >= 0) ::close(output);
}

Process::~Process() {
    terminate();
}

// Asks without blocking and keeps the answer, because a child can be reaped only once and a later
// waitpid() would find nothing.
std::optional<int> Process::exit_status() {
    if (status_ || pid_ <= 0) return status_;
    int raw = 0;
    if (::waitpid(pid_, &raw, WNOHANG) == pid_) {
        // An exit code is kept as it is, and a signal is added to 128 as shells do: a child ended
        // by SIGTERM, number 15, gives 143.
        status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    }
    return status_;
}

// Empty if the child still runs when the attempts are used up; it is not stopped here.
std::optional<int> Process::wait_for_exit() {
    poll_until([this] { return exit_status().has_value(); });
    return exit_status();
}

// Does nothing for a child that has already ended, so it may be called more than once.
void Process::terminate() {
    if (pid_ <= 0 || exit_status()) return;
    ::kill(pid_, SIGTERM);
    // SIGTERM gets about 5 seconds to work. SIGKILL cannot be ignored, so the waitpid() after it
    // may block.
    if (!poll_until([this] { return exit_status().has_value(); }, 200)) {
        ::kill(pid_, SIGKILL);
        int raw = 0;
        ::waitpid(pid_, &raw, 0);
        // 128 + 9, so a forced end reads as 137.
        status_ = 128 + SIGKILL;
    }
}

// The steps depend on each other: the server picks the display number, the connection needs that
// number, and the window manager needs the running server. Each failure throws.
VirtualDesktop::VirtualDesktop(int width, int height, const std::filesystem::path& home) {
    std::array<int, 2> ready{};
    if (::pipe(ready.data()) != 0) throw std::runtime_error("pipe failed");
    // Xvfb writes its display number to the descriptor once it accepts connections.
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    // The plain pipe() sets no close-on-exec flag, so Xvfb inherits the write end under this same
    // number.
    const std::string fd = std::to_string(ready[1]);
    server_.emplace(std::vector<std::string>{"/usr/bin/Xvfb", "-displayfd", fd, "-screen", "0",
                                             screen, "-nolisten", "tcp", "-br", "-noreset"},
                    environment_with({}));
    ::close(ready[1]);
    // This process has closed its own write end by now. If Xvfb dies early, the read therefore
    // meets the end of the pipe and the number stays empty, instead of blocking for good.
    std::string number;
    char c = 0;
    while (::read(ready[0], &c, 1) == 1 && c != '\n') number.push_back(c);
    ::close(ready[0]);
    if (number.empty()) throw std::runtime_error("Xvfb did not start");
    display_name_ = ":" + number;
    // The handler belongs to the whole process, not to one connection.
    XSetErrorHandler(ignore_x_errors);
    display_ = XOpenDisplay(display_name_.c_str());
    if (display_ == nullptr) throw std::runtime_error("cannot open " + display_name_);

    window_manager_.emplace(std::vector<std::string>{"/usr/bin/openbox", "--sm-disable"},
                            environment_with({{"DISPLAY", display_name_},
                                              {"HOME", home.string()},
                                              {"XDG_CONFIG_HOME", (home / "config").string()}}));
    // A window manager following the EWMH convention sets this root property once it has taken
    // over. Before that there is no client list, and client_window_of() would find nothing.
    const bool managed = poll_until([this] {
        return !long_property(display_, DefaultRootWindow(display_), "_NET_SUPPORTING_WM_CHECK",
                              XA_WINDOW)
                    .empty();
    });
    if (!managed) throw std::runtime_error("the window manager did not start");
}

// The connection closes while the server still runs, since Xlib ends the process when it loses its
// server. The window manager, another client of that server, goes before it too.
VirtualDesktop::~VirtualDesktop() {
    if (display_ != nullptr) XCloseDisplay(display_);
    window_manager_.reset();
    server_.reset();
}

// Sends one request per connection. Asking the server to close afterwards makes the end of the
// stream the end of the answer.
HttpAnswer http_request(std::uint16_t port, const std::string& method, const std::string& path,
                        const std::string& body) {
    const testing::TcpClient client(port);
    client.send_all(method + " " + path +
                    " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                    "Content-Length: " +
                    std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    const std::string raw = client.receive_all();
    HttpAnswer answer;
    const auto header_end = raw.find("\r\n\r\n");
    // In "HTTP/1.1 200" the status takes characters 9 to 11, so at least 12 are needed. An answer
    // that is shorter or has no end of headers comes back as a default HttpAnswer.
    if (raw.size() < 12 || header_end == std::string::npos) return answer;
    answer.status = std::stoi(raw.substr(9, 3));
    answer.headers = raw.substr(0, header_end);
    answer.body = raw.substr(header_end + 4);
    return answer;
}

// The driver is pointed at the inspector port of the program under test, so that program must have
// been started with its inspector on this port.
WebDriver::WebDriver(std::uint16_t inspector_port, const std::map<std::string, std::string>& env)
    : port_(free_port()) {
    driver_.emplace(
        std::vector<std::string>{"/usr/bin/WebKitWebDriver", "--port=" + std::to_string(port_),
                                 "--target=127.0.0.1:" + std::to_string(inspector_port)},
        env);
    const Json capabilities = Json::parse(
        R"({"capabilities":{"alwaysMatch":{"webkitgtk:browserOptions":{"binary":"/bin/false"}}}})");
    // Every attempt posts a new session request until one is answered with 200, and that answer
    // supplies the id used in all later paths.
    const bool started = poll_until([&] {
        try {
            const auto answer = http_request(port_, "POST", "/session", capabilities.dump());
            if (answer.status != 200) return false;
            session_ = Json::parse(answer.body).at("value").at("sessionId").get<std::string>();
            return true;
        } catch (const std::exception&) {
            return false;  // the driver or the program is not listening yet
        }
    });
    if (!started) throw std::runtime_error("no WebDriver session");
}

// A destructor must not throw, so a failed request is ignored. The driver is still running here,
// because driver_ is destroyed after this body.
WebDriver::~WebDriver() {
    try {
        (void)http_request(port_, "DELETE", "/session/" + session_);
    } catch (const std::exception&) {
    }
}

// The path is relative to the session. An empty body is read as an empty object, so an error
// status without text still reaches the throw below instead of failing in the parser.
Json WebDriver::post(const std::string& path, const Json& body) {
    const auto answer = http_request(port_, "POST", "/session/" + session_ + path, body.dump());
    const Json parsed = Json::parse(answer.body.empty() ? "{}" : answer.body);
    if (answer.status != 200) {
        throw std::runtime_error("WebDriver " + path + ": " + answer.body);
    }
    return parsed.at("value");
}

// The script is run as a function body: it needs a return to give a value, and it finds args in
// its arguments array.
Json WebDriver::execute(const std::string& script, const Json& args) {
    return post("/execute/sync", Json{{"script", script}, {"args", args}});
}

// The driver appends a callback to the arguments, and the result is whatever the script passes to
// it.
Json WebDriver::execute_async(const std::string& script, const Json& args) {
    return post("/execute/async", Json{{"script", script}, {"args", args}});
}

// Returns an object with the key ok or error. A rejected call thus comes back as data for the
// caller to check, not as an exception.
Json WebDriver::invoke(const std::string& name, const Json& args) {
    return execute_async(
        "const done = arguments[arguments.length - 1];"
        "window.__QUILLMOTH_INTERNALS__.invoke(arguments[0], arguments[1])"
        ".then((value) => done({ ok: value }), (error) => done({ error }));",
        Json::array({name, args}));
}

// Gives the first managed window whose owner declares this process id. It stays empty until the
// window manager has listed the window, so callers poll it.
std::optional<Window> X11Inspector::client_window_of(pid_t pid) const {
    const Window root = DefaultRootWindow(display_);
    for (const long client : long_property(display_, root, "_NET_CLIENT_LIST", XA_WINDOW)) {
        const auto pids =
            long_property(display_, static_cast<Window>(client), "_NET_WM_PID", XA_CARDINAL);
        if (!pids.empty() && pids.front() == pid) return static_cast<Window>(client);
    }
    return std::nullopt;
}

// The attributes give a position relative to the parent, which may be a frame of the window
// manager. Translating the window's own corner (0, 0) to the root gives the place on the screen. A
// window that is gone yields a default geometry.
WindowGeometry X11Inspector::geometry(Window window) const {
    XWindowAttributes attributes{};
    WindowGeometry geometry;
    if (XGetWindowAttributes(display_, window, &attributes) == 0) return geometry;
    Window child = None;
    XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &geometry.x,
                          &geometry.y, &child);
    geometry.width = attributes.width;
    geometry.height = attributes.height;
    geometry.depth = attributes.depth;
    return geometry;
}

// The property holds atoms, numbers that differ from one server to another, so they are turned
// into names. Xlib allocates each name and XFree() releases it.
std::vector<std::string> X11Inspector::net_wm_state(Window window) const {
    std::vector<std::string> names;
    for (const long atom : long_property(display_, window, "_NET_WM_STATE", XA_ATOM)) {
        char* name = XGetAtomName(display_, static_cast<Atom>(atom));
        if (name != nullptr) {
            names.emplace_back(name);
            XFree(name);
        }
    }
    return names;
}

// Empty only when the property is missing or unreadable. A stored 0, meaning that no window is
// active, comes back as the window None.
std::optional<Window> X11Inspector::active_window() const {
    const auto active =
        long_property(display_, DefaultRootWindow(display_), "_NET_ACTIVE_WINDOW", XA_WINDOW);
    if (active.empty()) return std::nullopt;
    return static_cast<Window>(active.front());
}

// The hints are a row of longs: flags, functions, decorations and more. The decorations count only
// if bit 1 of the flags is set: 2, 0, 0 gives 0, a window asking for no frame, while 0, 0, 0 gives
// nothing.
std::optional<long> X11Inspector::motif_decorations(Window window) const {
    const Atom type = XInternAtom(display_, "_MOTIF_WM_HINTS", False);
    const auto hints = long_property(display_, window, "_MOTIF_WM_HINTS", type);
    constexpr long kDecorationsFlag = 1L << 1;
    if (hints.size() < 3 || (hints[0] & kDecorationsFlag) == 0) return std::nullopt;
    return hints[2];
}

std::optional<std::pair<int, int>> X11Inspector::min_size(Window window) const {
    XSizeHints hints{};
    long supplied = 0;
    // The flag matters because the structure has minimum fields even when the window never set
    // them.
    if (XGetWMNormalHints(display_, window, &hints, &supplied) == 0 ||
        (hints.flags & PMinSize) == 0) {
        return std::nullopt;
    }
    return std::pair{hints.min_width, hints.min_height};
}

// A request and no more: the window manager may change or refuse it, and flushing sends it without
// waiting. Poll geometry() to see the result.
void X11Inspector::request_size(Window window, int width, int height) const {
    XResizeWindow(display_, window, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XFlush(display_);
}

// Returns the colour as 0xRRGGBB. A failed read gives 0 as well, the same as black.
unsigned long X11Inspector::screen_pixel(int x, int y) const {
    XImage* image =
        XGetImage(display_, DefaultRootWindow(display_), x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr) return 0;
    const unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFFUL;
    XDestroyImage(image);
    return pixel;
}

// Looks for a pixel that is not black on a grid of 16 pixels; the server's empty background is
// black. An area of 400 by 300 takes at most 25 by 19, or 475, samples, so content that falls
// between grid points is missed.
bool X11Inspector::shows_content(const WindowGeometry& area) const {
    if (area.width <= 0 || area.height <= 0) return false;
    XImage* image = XGetImage(display_, DefaultRootWindow(display_), area.x, area.y,
                              static_cast<unsigned>(area.width), static_cast<unsigned>(area.height),
                              AllPlanes, ZPixmap);
    if (image == nullptr) return false;
    bool found = false;
    for (int y = 0; y < area.height && !found; y += 16) {
        for (int x = 0; x < area.width && !found; x += 16) {
            found = (XGetPixel(image, x, y) & 0xFFFFFFUL) != 0;
        }
    }
    XDestroyImage(image);
    return found;
}

// Returns three bytes for each pixel, row by row without padding. The area must lie within the
// screen, or the read fails and this throws.
std::vector<unsigned char> X11Inspector::screen_rgb(const WindowGeometry& area) const {
    XImage* image = XGetImage(display_, DefaultRootWindow(display_), area.x, area.y,
                              static_cast<unsigned>(area.width), static_cast<unsigned>(area.height),
                              AllPlanes, ZPixmap);
    if (image == nullptr) throw std::runtime_error("cannot read the screen");
    std::vector<unsigned char> rgb(static_cast<std::size_t>(area.width) *
                                   static_cast<std::size_t>(area.height) * 3);
    std::size_t at = 0;
    for (int y = 0; y < area.height; ++y) {
        for (int x = 0; x < area.width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            // Takes the colour apart from the top byte down: 0x336699 becomes 51, 102, 153.
            rgb[at++] = static_cast<unsigned char>((pixel >> 16U) & 0xFFU);
            rgb[at++] = static_cast<unsigned char>((pixel >> 8U) & 0xFFU);
            rgb[at++] = static_cast<unsigned char>(pixel & 0xFFU);
        }
    }
    XDestroyImage(image);
    return rgb;
}

void X11Inspector::save_screenshot(const std::filesystem::path& file) const {
    const int width = DisplayWidth(display_, DefaultScreen(display_));
    const int height = DisplayHeight(display_, DefaultScreen(display_));
    std::vector<unsigned char> rgb = screen_rgb({0, 0, width, height, 0});
    // The pixbuf borrows the bytes and frees nothing, so rgb must live until the unref below. A
    // row is width * 3 bytes long, as screen_rgb() packs it.
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_data(rgb.data(), GDK_COLORSPACE_RGB, FALSE, 8, width,
                                                 height, width * 3, nullptr, nullptr);
    const gboolean saved = gdk_pixbuf_save(pixbuf, file.c_str(), "png", nullptr, nullptr);
    g_object_unref(pixbuf);
    // Thrown after the unref, so a failed save does not leak the pixbuf.
    if (saved == FALSE) throw std::runtime_error("cannot save " + file.string());
}

}  // namespace quillmoth::gui_testing
