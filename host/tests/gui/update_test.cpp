/*
 * Drives the update prompt of a running program end to end, with a loopback HTTP server as the
 * release host. ReleaseServer answers from a map that the test thread rewrites while the server
 * thread reads it, so the map is guarded by a mutex. The single test signs one release with two
 * keys, then changes the published feed between presses of Install: a signature by the other key,
 * an empty feed, and a signature by the configured key. That last step has to come last, because
 * it replaces the installed copy and ends the program.
 */
#include <arpa/inet.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "running_app.hpp"

namespace quillmoth::gui_testing {
namespace {

using quillmoth::testing::read_text;
using quillmoth::testing::write_text;

// Serves fixed answers by path over loopback HTTP, one connection at a time.
class ReleaseServer {
  public:
    // Asks for port 0 by leaving sin_port zeroed, so the system picks a free one and getsockname
    // reads it back. The thread starts last, once the socket listens and port_ is set, since both
    // are read without the lock.
    ReleaseServer() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(fd_, 8) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            throw std::runtime_error("the release server cannot listen");
        }
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ReleaseServer(const ReleaseServer&) = delete;
    ReleaseServer& operator=(const ReleaseServer&) = delete;
    // The order matters: shutdown makes accept4 fail, serve returns, and join then ends. The
    // descriptor is closed after that, so the server thread cannot be left using a number that has
    // been given to another file.
    ~ReleaseServer() {
        ::shutdown(fd_, SHUT_RDWR);  // wakes the accept
        thread_.join();
        ::close(fd_);
    }

    void set(const std::string& path, std::string body) {
        const std::lock_guard lock(mutex_);
        files_[path] = std::move(body);
    }
    [[nodiscard]] std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

  private:
    void serve() {
        for (;;) {
            const int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) return;
            answer(client);
            ::close(client);
        }
    }

    void answer(int client) {
        std::string request;
        char buffer[4096];
        while (request.find("\r\n\r\n") == std::string::npos) {
            const ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
            if (got <= 0) return;
            request.append(buffer, static_cast<std::size_t>(got));
        }
        // For "GET /update.json HTTP/1.1" path_start is 4 and the next space is at 16, so 12
        // characters are taken: "/update.json".
        const auto path_start = request.find(' ') + 1;
        const std::string path =
            request.substr(path_start, request.find(' ', path_start) - path_start);
        std::string body;
        bool found = false;
        {
            // The body is copied so that the lock is released before sending, and a slow client
            // cannot hold up set().
            const std::lock_guard lock(mutex_);
            if (const auto file = files_.find(path); file != files_.end()) {
                body = file->second;
                found = true;
            }
        }
        // An empty body that was set still gets a 200 with length 0, while a path that was not set
        // gets a 404. The withdrawn feed in the test is the first kind.
        const std::string response =
            std::string(found ? "HTTP/1.1 200 OK" : "HTTP/1.1 404 Not Found") +
            "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" +
            body;
        std::string_view rest = response;
        // send may take part of the data, so the loop goes on with what is left. MSG_NOSIGNAL
        // turns a client that has gone away into an error return instead of a SIGPIPE.
        while (!rest.empty()) {
            const ssize_t sent = ::send(client, rest.data(), rest.size(), MSG_NOSIGNAL);
            if (sent <= 0) return;
            rest.remove_prefix(static_cast<std::size_t>(sent));
        }
    }

    int fd_;
    std::uint16_t port_ = 0;
    std::mutex mutex_;
    std::map<std::string, std::string> files_;
    std::thread thread_;
};

std::string base64(const std::string& text) {
    gchar* encoded = g_base64_encode(reinterpret_cast<const guchar*>(text.data()), text.size());
    std::string result(encoded);
    g_free(encoded);
    return result;
}

void run_tool(const std::vector<std::string>& argv) {
    Process tool(argv, environment_with({}));
    // An empty result, from a tool that has not ended in time, differs from 0 as well and so
    // throws too.
    if (tool.wait_for_exit() != 0) throw std::runtime_error(argv.front() + " failed");
}

std::string feed(const std::string& url, const std::string& signature_file) {
    return Json{
        {"version", "9.0.0"},
        {"notes", "Test release"},
        {"platforms", {{"linux-x86_64", {{"url", url}, {"signature", base64(signature_file)}}}}}}
        .dump();
}

std::string update_error(RunningApp& app) {
    const Json text = app.page().execute(
        "const e = document.querySelector('[data-testid=update-error]');"
        "return e ? e.textContent : '';");
    return text.is_string() ? text.get<std::string>() : "";
}

void press_install(RunningApp& app) {
    (void)app.page().execute(
        "const dialog = document.querySelector('[role=dialog][aria-label=\"Desktop update "
        "available\"]');"
        "[...dialog.querySelectorAll('button')].find((b) => b.textContent.includes('Install'))"
        ".click(); return true;");
}

TEST(HostUpdate, InstallsOnlyAnAvailableReleaseSignedWithTheConfiguredKeyAndRestartsIntoIt) {
    const quillmoth::testing::TempDir home;
    const auto keys = home.path() / "keys";
    std::filesystem::create_directories(keys);
    for (const std::string name : {"right", "wrong"}) {
        run_tool({"/usr/bin/minisign", "-G", "-W", "-p", (keys / (name + ".pub")).string(), "-s",
                  (keys / (name + ".sec")).string()});
    }
    // The new version: a program that notes its start and ends.
    const auto marker = home.path() / "restarted";
    const std::string release = "#!/bin/sh\necho \"started $*\" > '" + marker.string() + "'\n";
    const auto release_file = home.path() / "release" / "quillmoth-9.0.0";
    write_text(release_file, release);
    // Both keys sign the same bytes, so the feeds differ in the signature alone and the refusal
    // can be put down to the key.
    for (const std::string name : {"right", "wrong"}) {
        run_tool({"/usr/bin/minisign", "-S", "-s", (keys / (name + ".sec")).string(), "-m",
                  release_file.string(), "-x", (keys / (name + ".minisig")).string(), "-t",
                  "quillmoth 9.0.0"});
    }

    ReleaseServer server;
    server.set("/release.bin", release);
    server.set("/update.json", feed(server.url("/release.bin"), read_text(keys / "wrong.minisig")));

    // The installed program: a copy, so that the test may replace it.
    const auto installed = home.path() / "app" / "quillmoth";
    std::filesystem::create_directories(installed.parent_path());
    std::filesystem::copy_file(RunningApp::binary(), installed);
    const std::string original = read_text(installed);

    const VirtualDesktop desktop(1440, 900, home.path());
    RunningApp app(desktop, home.path(), "quillmoth-update.log", installed.string(),
                   {{"QUILLMOTH_UPDATE_ENDPOINT", server.url("/update.json")},
                    {"QUILLMOTH_UPDATE_PUBLIC_KEY", base64(read_text(keys / "right.pub"))}});

    // The prompt offers the release once the page has started.
    ASSERT_TRUE(poll_until([&] {
        return app.page().execute("return !!document.querySelector('[role=dialog]');") == true;
    }));

    // Signed with another key: refused, the program untouched and nothing left beside it.
    press_install(app);
    ASSERT_TRUE(poll_until([&] { return !update_error(app).empty(); }));
    EXPECT_EQ(update_error(app), "The update is signed with a different key.");
    EXPECT_TRUE(read_text(installed) == original);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(installed.parent_path()),
                            std::filesystem::directory_iterator()),
              1);
    EXPECT_FALSE(app.process().exit_status().has_value());

    // Withdrawn (an empty feed): nothing to install.
    server.set("/update.json", "");
    press_install(app);
    ASSERT_TRUE(poll_until([&] {
        // The message of the refusal may still be shown, so this waits for the exact text and not
        // just for some text.
        return update_error(app) == "That update is no longer available.";
    })) << update_error(app);
    EXPECT_TRUE(read_text(installed) == original);

    // Signed with the configured key: installed, and the program starts again as the new one.
    server.set("/update.json", feed(server.url("/release.bin"), read_text(keys / "right.minisig")));
    press_install(app);
    // The restart replaces the process image, so the same process runs the release script and its
    // status is the one seen here. Waiting for it also ensures that the marker has been written.
    EXPECT_EQ(app.process().wait_for_exit(), 0);
    EXPECT_EQ(read_text(installed), release);
    // $* expands to the script's arguments, so this also shows that the restart passed
    // --automation on.
    EXPECT_EQ(read_text(marker), "started --automation\n");
}

}  // namespace
}  // namespace quillmoth::gui_testing
