/*
 * Tests the desktop commands mostly through dispatch_command, which takes a name and JSON
 * arguments and gives back a JSON result or throws a CommandError with an exact text. The Commands
 * fixture supplies a context made of a temporary data directory and a fake window, so effects can
 * be checked on disk and in the list of window calls. Some tests go through run_headless_invoke
 * instead, which takes the arguments as text and reports through two streams and an exit status.
 */
#include "quillmoth/desktop/commands.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <sstream>

#include "quillmoth/desktop/command_error.hpp"
#include "quillmoth/desktop/headless.hpp"
#include "quillmoth/desktop/save_file.hpp"
#include "temp_dir.hpp"

namespace quillmoth::desktop {
namespace {

using quillmoth::testing::read_text;
using quillmoth::testing::TempDir;

// Records window requests; the state flags stand for what the window system reports.
class FakeWindow final : public WindowControl {
  public:
    std::vector<std::string> calls;
    bool maximized = false;
    bool fullscreen = false;
    // When false, both state queries throw, as if the window system could not answer.
    bool state_readable = true;

    // Requests are only recorded and never change the flags above, so a test sets the state itself
    // between two toggles.
    void close() override { calls.emplace_back("close"); }
    void minimize() override { calls.emplace_back("minimize"); }
    bool is_maximized() override {
        if (!state_readable) throw CommandError("state unavailable");
        return maximized;
    }
    void maximize() override { calls.emplace_back("maximize"); }
    void unmaximize() override { calls.emplace_back("unmaximize"); }
    bool is_fullscreen() override {
        if (!state_readable) throw CommandError("state unavailable");
        return fullscreen;
    }
    void set_fullscreen(bool on) override { calls.emplace_back(on ? "fullscreen" : "windowed"); }
};

class OneWindow final : public MainWindowLookup {
  public:
    // Null stands for a missing main window, which is how each test starts.
    WindowControl* window = nullptr;
    WindowControl* main_window() override { return window; }
};

class Commands : public ::testing::Test {
  protected:
    // These members build on one another: the path service takes the directory, and the context
    // takes the path service and the window lookup. A window put into `windows` later is seen
    // through the context already built.
    TempDir root;
    app_data::FixedPathService paths{root.path()};
    FakeWindow window;
    OneWindow windows;
    CommandContext context{paths, windows};

    Json call(std::string_view name, const Json& args = Json::object()) {
        return dispatch_command(name, args, context);
    }
    // Catches only CommandError, so an exception of another type fails the test instead of passing
    // for an error text.
    std::string error_of(std::string_view name, const Json& args) {
        try {
            (void)call(name, args);
        } catch (const CommandError& error) {
            return error.what();
        }
        return "(no error)";
    }
};

// A stored record uses snake_case keys such as `updated_at`, whereas the command arguments use
// camelCase such as `updatedAt`. The optional `thumbnail` and `canvas_data` are left out on
// purpose of the comparison below, where they come back as null.
const Json kSketch = Json::parse(
    R"({"id":"local-a","title":"t","width":3,"height":4,"updated_at":"u","size_bytes":5})");

TEST_F(Commands, EveryCommandIsRegisteredUnderItsName) {
    const std::vector<std::string_view> expected{"list_local_sketches",
                                                 "read_local_sketch",
                                                 "write_local_sketch",
                                                 "rename_local_sketch",
                                                 "delete_local_sketches",
                                                 "save_file",
                                                 "load_oauth_pkce",
                                                 "save_oauth_pkce",
                                                 "clear_oauth_pkce",
                                                 "publish_local_share_still",
                                                 "desktop_window_close",
                                                 "desktop_window_minimize",
                                                 "desktop_window_toggle_maximize",
                                                 "desktop_window_toggle_fullscreen"};
    // The comparison covers the order of the names as well.
    EXPECT_EQ(command_names(), expected);
    // One letter short of a real name: names must match in full.
    EXPECT_EQ(error_of("list_local_sketche", {}), "command list_local_sketche not found");
}

struct ArgumentCase {
    std::string command;
    // JSON text, parsed just before the call.
    std::string args;
    std::string error;
};

TEST_F(Commands, TheFirstBadArgumentEndsTheCallAndIsNamed) {
    // Several cases sit right at a limit: 256 is one more than a byte holds, and 4294967296 is one
    // more than the largest 32-bit value, 4294967295. Fractions are refused, not rounded. The case
    // with height 2.5 also has a bad `rotateToken`, yet only `height` is named because it is read
    // first; with height 2 the error moves on to `rotateToken`, where 0 does not pass for false.
    const ArgumentCase cases[] = {
        {"read_local_sketch", "{}",
         "invalid argument `id` of command `read_local_sketch`: missing required key"},
        {"read_local_sketch", R"({"id":7})",
         "invalid argument `id` of command `read_local_sketch`: expected a string"},
        {"rename_local_sketch", R"({"id":"local-a","title":"t","updated_at":"x"})",
         "invalid argument `updatedAt` of command `rename_local_sketch`: missing required key"},
        // `id` is read before `title`: a bad id wins over a missing title.
        {"rename_local_sketch", R"({"id":null})",
         "invalid argument `id` of command `rename_local_sketch`: expected a string"},
        {"write_local_sketch",
         R"({"sketch":{"id":"local-a","title":"t","width":3,"height":4,"updated_at":"u"}})",
         "invalid argument `sketch` of command `write_local_sketch`: missing field `size_bytes`"},
        {"delete_local_sketches", R"({"ids":["local-a",1]})",
         "invalid argument `ids` of command `delete_local_sketches`: expected a list of strings"},
        {"save_file", R"({"path":"/x","data":[1,256]})",
         "invalid argument `data` of command `save_file`: expected a list of bytes (integers from "
         "0 to 255)"},
        {"save_file", R"({"path":"/x","data":[1.5]})",
         "invalid argument `data` of command `save_file`: expected a list of bytes (integers from "
         "0 to 255)"},
        {"save_oauth_pkce", R"({"verifier":["x"]})",
         "invalid argument `verifier` of command `save_oauth_pkce`: expected a string"},
        {"publish_local_share_still",
         R"({"localKey":"k","title":"t","width":-1,"height":1,"snapshot":"s","thumbnail":"t","rotateToken":false,"userId":"u","updatedAt":"x"})",
         "invalid argument `width` of command `publish_local_share_still`: expected an integer "
         "from 0 to 4294967295"},
        {"publish_local_share_still",
         R"({"localKey":"k","title":"t","width":1,"height":4294967296,"snapshot":"s","thumbnail":"t","rotateToken":false,"userId":"u","updatedAt":"x"})",
         "invalid argument `height` of command `publish_local_share_still`: expected an integer "
         "from 0 to 4294967295"},
        {"publish_local_share_still",
         R"({"localKey":"k","title":"t","width":1,"height":2.5,"snapshot":"s","thumbnail":"t","rotateToken":0,"userId":"u","updatedAt":"x"})",
         "invalid argument `height` of command `publish_local_share_still`: expected an integer "
         "from 0 to 4294967295"},
        {"publish_local_share_still",
         R"({"localKey":"k","title":"t","width":1,"height":2,"snapshot":"s","thumbnail":"t","rotateToken":0,"userId":"u","updatedAt":"x"})",
         "invalid argument `rotateToken` of command `publish_local_share_still`: expected a "
         "boolean"},
    };
    for (const auto& [command, args, error] : cases) {
        EXPECT_EQ(error_of(command, Json::parse(args)), error) << command << " " << args;
    }
    // Nothing was written by any of the rejected calls.
    EXPECT_FALSE(std::filesystem::exists(root.path() / "sketches" / "local-a.json"));
    // Bad `data` has to be refused before the file at `path` is created. This check also relies on
    // the machine having no /x of its own.
    EXPECT_FALSE(std::filesystem::exists("/x"));
}

TEST_F(Commands, LocalSketchCommandsAnswerTheirRecords) {
    EXPECT_EQ(call("list_local_sketches"), Json::array());
    EXPECT_EQ(call("write_local_sketch", {{"sketch", kSketch}}), "local-a");
    // Comparing the printed text instead of the values also fixes the order of the keys and the
    // explicit nulls for fields that were not written.
    EXPECT_EQ(
        call("read_local_sketch", {{"id", "local-a"}}).dump(),
        R"({"id":"local-a","title":"t","width":3,"height":4,"updated_at":"u","size_bytes":5,"thumbnail":null,"canvas_data":null})");
    EXPECT_EQ(call("rename_local_sketch", {{"id", "local-a"}, {"title", "n"}, {"updatedAt", "v"}}),
              nullptr);
    // The rename changed the title and the time and kept the rest. Entries of the list carry no
    // `canvas_data`, unlike the record that is read singly.
    EXPECT_EQ(
        call("list_local_sketches").dump(),
        R"([{"id":"local-a","title":"n","width":3,"height":4,"updated_at":"v","size_bytes":5,"thumbnail":null}])");
    // The answer is the number of sketches deleted, so an empty list gives 0 and no error.
    EXPECT_EQ(call("delete_local_sketches", {{"ids", Json::array()}}), 0);
    EXPECT_EQ(call("delete_local_sketches", {{"ids", {"local-a"}}}), 1);
    // The id begins like a valid one but contains path parts, and it is refused as an id, not
    // reported as a missing sketch.
    EXPECT_EQ(error_of("read_local_sketch", {{"id", "local-a/../x"}}), "Invalid sketch id");
}

TEST_F(Commands, SaveFileCreatesOrReplacesTheFile) {
    const auto path = root.path() / "export.png";
    EXPECT_EQ(call("save_file", {{"path", path.string()}, {"data", {0, 255, 10}}}), nullptr);
    // The length is given because the content starts with a zero byte, where a plain C string
    // would end.
    EXPECT_EQ(read_text(path), std::string("\x00\xFF\n", 3));
    // An empty list is valid data: the three bytes from before are gone and the file stays, empty.
    EXPECT_EQ(call("save_file", {{"path", path.string()}, {"data", Json::array()}}), nullptr);
    EXPECT_EQ(read_text(path), "");
    // A missing parent directory is not created, and the system's own error text comes through.
    EXPECT_EQ(error_of("save_file", {{"path", (root.path() / "no" / "f").string()}, {"data", {1}}}),
              "No such file or directory");
}

// The export fails half-way ("File too large" once the size limit is reached): the file the user
// had keeps its old content and no temporary file stays beside it.
TEST_F(Commands, AnInterruptedExportLeavesTheOldFileIntact) {
    const auto path = root.path() / "export.png";
    save_file(path.string(), "old content");
    // Runs in the child process of EXPECT_EXIT, because the file size limit and the ignored signal
    // apply to a whole process and would otherwise disturb the later tests. SIGXFSZ is ignored
    // because its default action kills the process; once ignored, the write fails with an error
    // that save_file can report.
    const auto export_under_a_size_limit = [&] {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit small{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &small);
        try {
            // 65536 bytes against a limit of 4096, so the write cannot complete.
            save_file(path.string(), std::string(64 * 1024, 'x'));
        } catch (const CommandError& error) {
            // The exit status tells the outcomes apart: 0 for the expected error, 2 for a
            // different one, and 1 below when the save went through.
            std::exit(std::string(error.what()) == "File too large" ? 0 : 2);
        }
        // std::exit does not destroy the fixture, so the child leaves the directory in place for
        // the checks that follow in the parent.
        std::exit(1);
    };
    EXPECT_EXIT(export_under_a_size_limit(), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(read_text(path), "old content");
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(root.path())) {
        names.push_back(entry.path().filename().string());
    }
    // Exactly one name: a leftover temporary file would add a second.
    EXPECT_EQ(names, std::vector<std::string>{"export.png"});
}

TEST_F(Commands, ArgumentsWithAKeyGivenTwiceAreRefused) {
    struct Case {
        std::string command;
        std::string args;
        std::string error;
    };
    // A key repeated inside the sketch is reported under the argument that contains it, `sketch`,
    // with the inner key named at the end.
    const Case cases[] = {
        {"read_local_sketch", R"({"id":"local-a","id":"local-b"})",
         "invalid argument `id` of command `read_local_sketch`: duplicate key `id`"},
        {"write_local_sketch",
         R"({"sketch":{"id":"local-a","title":"t","width":3,"height":4,"updated_at":"u","size_bytes":5,"title":"u"}})",
         "invalid argument `sketch` of command `write_local_sketch`: duplicate key `title`"},
    };
    for (const auto& [command, args, error] : cases) {
        std::ostringstream out;
        std::ostringstream err;
        // These cases go in as text because a parsed Json object holds a key only once, so the
        // repetition would be lost before dispatch_command saw it.
        EXPECT_EQ(run_headless_invoke(command, args, out, err), 1);
        EXPECT_EQ(err.str(), error + "\n");
    }
    EXPECT_FALSE(std::filesystem::exists(root.path() / "sketches" / "local-a.json"));
}

TEST_F(Commands, ByteListsThatArriveAsRawBytesAreReadLikeListsOfNumbers) {
    const auto path = root.path() / "raw.bin";
    Json args{{"path", path.string()}};
    // `data` is absent from the JSON and comes only as raw bytes, yet the command finds it under
    // the same name and writes the same three bytes as for the list 0, 255, 10.
    EXPECT_EQ(dispatch_command("save_file", args, context,
                               BinaryArguments{{"data", std::string("\x00\xFF\n", 3)}}),
              nullptr);
    EXPECT_EQ(read_text(path), std::string("\x00\xFF\n", 3));
    try {
        (void)dispatch_command("save_oauth_pkce", Json::object(), context,
                               BinaryArguments{{"verifier", "abc"}});
        // Reached only if the call did not throw. Raw bytes stand in for a list of bytes, not for
        // a string, even when they are readable text.
        ADD_FAILURE();
    } catch (const CommandError& error) {
        EXPECT_STREQ(error.what(),
                     "invalid argument `verifier` of command `save_oauth_pkce`: expected a string");
    }
}

TEST_F(Commands, PkceStoreRoundTrip) {
    // Nothing stored is answered with null, not with an error.
    EXPECT_EQ(call("load_oauth_pkce"), nullptr);
    const std::string verifier(43, 'v');
    EXPECT_EQ(call("save_oauth_pkce", {{"verifier", verifier}}), nullptr);
    EXPECT_EQ(call("load_oauth_pkce"), verifier);
    EXPECT_EQ(call("clear_oauth_pkce"), nullptr);
    // Clearing twice is deliberate: with nothing left to clear the command still succeeds.
    EXPECT_EQ(call("clear_oauth_pkce"), nullptr);
    EXPECT_EQ(call("load_oauth_pkce"), nullptr);
}

TEST_F(Commands, WindowCommandsNeedTheMainWindow) {
    for (const auto* name :
         {"desktop_window_close", "desktop_window_minimize", "desktop_window_toggle_maximize",
          "desktop_window_toggle_fullscreen"}) {
        // The window is looked up when a command runs, so the missing one surfaces here as an
        // ordinary command error.
        EXPECT_EQ(error_of(name, {}), "main window not found") << name;
    }
    windows.window = &window;
    // A toggle reads the current state and requests the opposite: with `maximized` false it asks
    // for maximize, and after the flag is set the same command asks for unmaximize. Full screen
    // works alike.
    call("desktop_window_toggle_maximize");
    window.maximized = true;
    call("desktop_window_toggle_maximize");
    call("desktop_window_toggle_fullscreen");
    window.fullscreen = true;
    call("desktop_window_toggle_fullscreen");
    call("desktop_window_minimize");
    call("desktop_window_close");
    EXPECT_EQ(window.calls, (std::vector<std::string>{"maximize", "unmaximize", "fullscreen",
                                                      "windowed", "minimize", "close"}));
    // An unreadable state changes nothing and reports the window system's text.
    window.calls.clear();
    window.state_readable = false;
    // The state is read before a request is made, so the exception leaves the list of calls empty.
    EXPECT_EQ(error_of("desktop_window_toggle_maximize", {}), "state unavailable");
    EXPECT_EQ(error_of("desktop_window_toggle_fullscreen", {}), "state unavailable");
    EXPECT_TRUE(window.calls.empty());
}

TEST(HeadlessInvoke, PrintsTheResultOrTheErrorText) {
    // Headless calls build their own context and find the data directory through XDG_DATA_HOME, so
    // pointing it at a temporary directory keeps the test away from the user's sketches.
    TempDir data_home;
    ::setenv("XDG_DATA_HOME", data_home.path().c_str(), 1);
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(
        run_headless_invoke("write_local_sketch", R"({"sketch":)" + kSketch.dump() + "}", out, err),
        0);
    // The result is printed as JSON, hence the quotes around the id, and ends with a line break.
    EXPECT_EQ(out.str(), "\"local-a\"\n");
    EXPECT_TRUE(std::filesystem::exists(data_home.path() / "com.quillmoth.desktop" / "sketches" /
                                        "local-a.json"));
    // Emptied so that the check below can show that a failed call prints nothing here.
    out.str("");
    // A headless run has no main window, so window commands fail with the same text as in the
    // fixture without one.
    EXPECT_EQ(run_headless_invoke("desktop_window_minimize", std::nullopt, out, err), 1);
    EXPECT_EQ(err.str(), "main window not found\n");
    EXPECT_EQ(out.str(), "");
    err.str("");
    EXPECT_EQ(run_headless_invoke("list_local_sketches", "{not json", out, err), 1);
    // Only a fragment is compared, as the rest of the message is the JSON parser's own wording.
    EXPECT_NE(err.str().find("parse error"), std::string::npos);
    err.str("");
    EXPECT_NE(print_invoke_usage(err), 0);
    EXPECT_EQ(err.str(), "usage: quillmoth --invoke COMMAND [JSON-ARGUMENTS]\n");
    ::unsetenv("XDG_DATA_HOME");
}

}  // namespace
}  // namespace quillmoth::desktop
