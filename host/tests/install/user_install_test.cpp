/*
 * Walks one user's installation through its whole life in a temporary home: unpack, install, sign
 * in, follow links, refuse one update and take another, restart, start from a link, uninstall. The
 * fixture holds the home folder and the environment that points the desktop tools at it; the test
 * body runs the steps in an order that later ones depend on. Sign-in precedes the live link, the
 * program's own backend serves the releases published into its data folder, and the bytes kept in
 * `original` tell whether an update took place.
 */
#include <glib.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "install_support.hpp"
#include "quillmoth/build_config.hpp"
#include "test_browser.hpp"

namespace quillmoth::install_testing {
namespace {

using gui_testing::free_port;
using gui_testing::header_value;
using gui_testing::http_request;
using gui_testing::install_test_browser;
using gui_testing::poll_until;
using gui_testing::RunningApp;
using gui_testing::VirtualDesktop;
using quillmoth::testing::read_text;
using quillmoth::testing::write_text;

const std::string kVersion(build_config::kVersion);

std::string base64(const std::string& text) {
    gchar* encoded = g_base64_encode(reinterpret_cast<const guchar*>(text.data()), text.size());
    std::string result(encoded);
    g_free(encoded);
    return result;
}

// A newer release of the same program: a copy whose version texts read `newer` (same length).
std::filesystem::path stamp_newer_release(const std::filesystem::path& program,
                                          const std::filesystem::path& copy,
                                          const std::string& newer) {
    std::string bytes = read_text(program);
    // The zero bytes on both sides restrict the match to a whole C string, so the same digits
    // inside a longer text stay as they are. The leading one is a counted string, because a
    // literal "\0" would be added as empty text.
    const std::string from = std::string(1, '\0') + kVersion + '\0';
    const std::string to = std::string(1, '\0') + newer + '\0';
    int stamped = 0;
    // The search goes on at at + 1 and not after the replaced text, because two neighbouring
    // strings share the zero byte between them: it ends the first match and begins the second. An
    // equal length for `newer` keeps the offsets in the executable valid.
    for (auto at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at + 1)) {
        bytes.replace(at, from.size(), to);
        ++stamped;
    }
    if (stamped == 0) throw std::runtime_error("no version text to stamp");
    write_text(copy, bytes);
    std::filesystem::permissions(copy, std::filesystem::perms::owner_all);
    return copy;
}

// Selectors travel as script arguments, so the quotes in them need no escaping.
bool page_has(RunningApp& app, const std::string& selector) {
    return app.page().execute("return !!document.querySelector(arguments[0]);",
                              Json::array({selector})) == true;
}

// The script takes the first button in `scope` whose text contains `label`. Callers first wait for
// the scope to be on the page, since the script uses it directly.
void click_button(RunningApp& app, const std::string& scope, const std::string& label) {
    (void)app.page().execute(
        "[...document.querySelector(arguments[0]).querySelectorAll('button')]"
        ".find((b) => b.textContent.includes(arguments[1])).click(); return true;",
        Json::array({scope, label}));
}

std::string update_error(RunningApp& app) {
    const Json text = app.page().execute(
        "const e = document.querySelector('[data-testid=update-error]');"
        "return e ? e.textContent : '';");
    return text.is_string() ? text.get<std::string>() : "";
}

constexpr std::string_view kUpdateCard = "[role=dialog][aria-label='Desktop update available']";

// The per-user archive installed into a throw-away home, as its user would: unpacked and its
// install script run. One desktop and one program serve every step.
class UserInstall : public ::testing::Test {
  protected:
    // home_ is declared before user_env_, so its path exists by the time the environment is built
    // from it.
    UserInstall()
        : user_env_(environment_with({{"HOME", home_.path().string()},
                                      {"XDG_DATA_HOME", (home_.path() / "data").string()},
                                      {"XDG_CONFIG_HOME", (home_.path() / "config").string()},
                                      {"XDG_RUNTIME_DIR", (home_.path() / "runtime").string()}})) {}

    [[nodiscard]] std::filesystem::path installed(const std::string& relative) const {
        return home_.path() / ".local" / relative;
    }

    // Without an argument the script installs; the test passes --uninstall at the end to undo it.
    // Both runs need the same environment, since it says which home and data folders are meant.
    ToolResult run_install_script(const std::string& argument = "") {
        std::vector<std::string> argv{(unpacked_ / "install.sh").string()};
        if (!argument.empty()) argv.push_back(argument);
        return run_tool(argv, user_env_);
    }

    void unpack() {
        const auto archive = package_file("-linux-x86_64.tar.gz");
        const auto into = home_.path() / "download";
        std::filesystem::create_directories(into);
        ASSERT_EQ(run_tool({"/usr/bin/tar", "-xzf", archive.string(), "-C", into.string()}).status,
                  0);
        // The folder was created for this and holds what the archive unpacked, so its first entry
        // is taken as the archive's top folder, where install.sh is expected.
        unpacked_ = std::filesystem::directory_iterator(into)->path();
    }

    quillmoth::testing::TempDir home_;
    std::map<std::string, std::string> user_env_;
    std::filesystem::path unpacked_;
};

TEST_F(UserInstall, OpensLinksSignsInUpdatesOnlyToItsOwnSignedReleaseAndUninstalls) {
    unpack();
    // Comes before the install script, which then has to register its link in a home whose
    // mimeapps.list already has entries.
    install_test_browser(home_.path(), home_.path() / "opened-url");
    const auto installed_ok = run_install_script();
    ASSERT_EQ(installed_ok.status, 0) << installed_ok.output;
    const auto program = installed("bin/quillmoth");
    EXPECT_EQ(first_line(run_tool({program.string(), "--version"}).output),
              "Quillmoth " + kVersion);
    EXPECT_EQ(first_line(run_tool({installed("bin/quillmoth-cli").string(), "--version"}).output),
              kVersion);
    const auto entry = home_.path() / "data" / "applications" / "quillmoth.desktop";
    EXPECT_EQ(run_tool({"/usr/bin/desktop-file-validate", entry.string()}).status, 0);
    EXPECT_TRUE(std::filesystem::exists(home_.path() / "data" / "icons" / "hicolor" / "48x48" /
                                        "apps" / "quillmoth.png"));
    EXPECT_EQ(
        first_line(run_tool({"/usr/bin/xdg-mime", "query", "default", "x-scheme-handler/quillmoth"},
                            user_env_)
                       .output),
        "quillmoth.desktop");

    // Releases are signed by the operator; the program trusts only the configured key.
    const auto keys = home_.path() / "keys";
    std::filesystem::create_directories(keys);
    for (const std::string name : {"right", "wrong"}) {
        ASSERT_EQ(
            run_tool({"/usr/bin/minisign", "-G", "-W", "-p", (keys / (name + ".pub")).string(),
                      "-s", (keys / (name + ".sec")).string()})
                .status,
            0);
    }

    // Nothing answers at the configured local backend: the program runs its own in the data
    // folder, where releases are published too.
    const std::uint16_t backend_port = free_port();
    const std::string backend_url = "http://127.0.0.1:" + std::to_string(backend_port);
    const auto backend_data = home_.path() / "data" / "com.quillmoth.desktop" / "backend";
    const VirtualDesktop desktop(1440, 900, home_.path());
    // The update endpoint is the program's own backend, so publishing into backend_data is enough
    // to offer a release. The public key file is passed whole, in base64.
    RunningApp app(desktop, home_.path(), "quillmoth-user-install.log", program.string(),
                   {{"QUILLMOTH_BACKEND_URL", backend_url},
                    {"QUILLMOTH_WEB_BASE_URL", backend_url},
                    {"QUILLMOTH_UPDATE_ENDPOINT", backend_url + "/desktop/update.json"},
                    {"QUILLMOTH_UPDATE_PUBLIC_KEY", base64(read_text(keys / "right.pub"))}});
    EXPECT_TRUE(port_answers(backend_port));

    // Sign-in: the browser's consent page returns a code, and the quillmoth:// link carrying it
    // goes through xdg-open and the registered desktop entry to the running program.
    ASSERT_TRUE(poll_until([&] { return page_has(app, "[data-testid=sign-in-screen]"); }));
    click_button(app, "[data-testid=sign-in-screen]", "Log in with Google");
    const auto opened = home_.path() / "opened-url";
    ASSERT_TRUE(poll_until([&] { return std::filesystem::exists(opened); }));
    const std::string authorize = read_text(opened);
    // The query of the address the browser was given becomes the start of the consent form, so the
    // sign-in request's own parameters go back to the backend with the user's name and password.
    const auto query_at = authorize.find('?');
    ASSERT_NE(query_at, std::string::npos) << authorize;
    const auto consent =
        http_request(backend_port, "POST", "/auth/v1/authorize/consent",
                     authorize.substr(query_at + 1) +
                         "&name=Ada+Lovelace&email=ada%40example.com&password=google-secret");
    const std::string location = header_value(consent.headers, "Location");
    const auto callback_query = location.find('?');
    ASSERT_NE(callback_query, std::string::npos) << consent.status << consent.headers;
    auto link_env = app.env();
    // A program started by the link must not claim the inspector address that the running one
    // uses.
    link_env.erase("WEBKIT_INSPECTOR_SERVER");
    const auto link = run_tool(
        {"/usr/bin/xdg-open", "quillmoth://callback" + location.substr(callback_query)}, link_env);
    EXPECT_EQ(link.status, 0) << link.output;
    ASSERT_TRUE(poll_until([&] { return page_has(app, "[data-testid=library-screen]"); }));

    // A live sketch link opened the same way asks the signed-in user to join that session.
    const std::string live_link = "quillmoth://sketch/live/0123456789abcdef0123456789abcdef";
    EXPECT_EQ(run_tool({"/usr/bin/xdg-open", live_link}, link_env).status, 0);
    constexpr std::string_view kJoinInput = "input[aria-label='Live sketch link or code']";
    ASSERT_TRUE(poll_until([&] { return page_has(app, std::string(kJoinInput)); }));
    EXPECT_EQ(app.page().execute("return document.querySelector(arguments[0]).value;",
                                 Json::array({kJoinInput})),
              live_link);
    click_button(app, "[role=dialog][aria-label='Join live sketch']", "Cancel");
    ASSERT_TRUE(poll_until([&] { return !page_has(app, std::string(kJoinInput)); }));

    // A newer release signed with another key is offered but refused; nothing changes.
    const std::string newer = "9" + kVersion.substr(1);
    // `newer` swaps the first character for a 9, so 1.4.2 would become 9.4.2: a higher version of
    // the same length, as stamping requires.
    const auto release = stamp_newer_release(program, home_.path() / "quillmoth-newer", newer);
    // Both publications carry the same program and differ in the key alone, so the signature
    // decides between refusal and installation.
    const auto publish = [&](const std::string& key) {
        return run_tool({(source_dir() / "scripts" / "release.sh").string(), "--secret-key",
                         (keys / (key + ".sec")).string(), "--data-dir", backend_data.string(),
                         "--base-url", backend_url, "--program", release.string()});
    };
    const auto wrong = publish("wrong");
    ASSERT_EQ(wrong.status, 0) << wrong.output;
    // Read before the first attempt, as the reference for both: the refused one must leave the
    // program equal to it, the accepted one must change it.
    const std::string original = read_text(program);
    (void)app.page().execute("location.reload(); return true;");
    ASSERT_TRUE(poll_until([&] { return page_has(app, std::string(kUpdateCard)); }));
    click_button(app, std::string(kUpdateCard), "Install");
    ASSERT_TRUE(poll_until([&] { return !update_error(app).empty(); }));
    EXPECT_EQ(update_error(app), "The update is signed with a different key.");
    EXPECT_TRUE(read_text(program) == original);
    EXPECT_EQ(app.page().invoke("shell:app.version"), (Json{{"ok", kVersion}}));

    // Signed with the configured key: installed, and the program starts again as the new one.
    const auto right = publish("right");
    ASSERT_EQ(right.status, 0) << right.output;
    click_button(app, std::string(kUpdateCard), "Install");
    ASSERT_TRUE(poll_until([&] { return read_text(program) != original; }));
    // The restart replaces the process image: the old page goes away, the new one comes.
    ASSERT_TRUE(poll_until([&] {
        try {
            (void)app.page().execute("return true;");
            // An answer means that the old page is still there; a failing call is the sign that
            // its process image has been replaced.
            return false;
        } catch (const std::exception&) {
            return true;
        }
    }));
    // Done after the old page is gone, or it could connect to that one again.
    app.reattach();
    EXPECT_EQ(app.page().invoke("shell:app.version"), (Json{{"ok", newer}}));
    EXPECT_EQ(first_line(run_tool({program.string(), "--version"}).output), "Quillmoth " + newer);
    EXPECT_TRUE(port_answers(backend_port));
    app.close_window();
    // The handle still fits because the restart kept the process; its end must take the backend
    // along.
    EXPECT_EQ(app.process().wait_for_exit(), 0);
    EXPECT_FALSE(port_answers(backend_port));

    // With no copy running, a link starts the program (which then runs its backend again).
    link_env["QUILLMOTH_BACKEND_URL"] = backend_url;
    // Started directly and not through run_tool, which would wait for an end that does not come
    // while the opened program runs. The backend address in link_env makes it use the port that is
    // polled next.
    Process opener({"/usr/bin/xdg-open", "quillmoth://callback?code=later"}, link_env,
                   gui_testing::artifacts_dir() / "quillmoth-user-install-link.log");
    EXPECT_TRUE(poll_until([&] { return port_answers(backend_port); }));
    // The opener waits for the program it started; both are in the opener's process group.
    ::kill(-opener.pid(), SIGTERM);
    EXPECT_TRUE(opener.wait_for_exit().has_value());

    // Removing it takes every installed file and the link registration away.
    const auto removed = run_install_script("--uninstall");
    EXPECT_EQ(removed.status, 0) << removed.output;
    for (const auto& gone : {program, installed("bin/quillmoth-cli"),
                             installed("lib/quillmoth/quillmoth-backend"), entry}) {
        EXPECT_FALSE(std::filesystem::exists(gone)) << gone;
    }
    EXPECT_FALSE(std::filesystem::exists(home_.path() / "data" / "icons" / "hicolor" / "48x48" /
                                         "apps" / "quillmoth.png"));
    // The file itself may stay, with the test browser's entries, whose names do not contain the
    // text searched for.
    EXPECT_EQ(read_text(home_.path() / "config" / "mimeapps.list").find("quillmoth"),
              std::string::npos);
}

}  // namespace
}  // namespace quillmoth::install_testing
