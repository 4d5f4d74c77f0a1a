/*
 * Drives the real program against a real backend through one long story: sign up, create, rename,
 * duplicate, delete one by one, delete together. Scripts run in the page press its buttons and
 * read its cards, while the helpers for disk and database read the sketch files and the backend's
 * SQLite rows directly, so what the page shows is compared with what was stored. The page works
 * asynchronously, so steps wait by polling a condition instead of sleeping. The stages of the test
 * build on each other: titles, files and rows left by one are the starting point of the next, so
 * they cannot be reordered or run alone.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "quillmoth/build_config.hpp"
#include "running_app.hpp"
#include "running_backend.hpp"

namespace quillmoth::gui_testing {
namespace {

using quillmoth::testing::read_text;

// Small page helpers put before every script: React reads input values through the native
// setter and an input event, as typing would cause.
constexpr std::string_view kHelpers = R"(
const button = (name, root = document) => [...root.querySelectorAll('button')].find(
  (b) => (b.getAttribute('aria-label') ?? b.textContent.trim()) === name && !b.disabled);
const card = (title) => [...document.querySelectorAll('[data-testid=sketch-card]')].find(
  (c) => c.getAttribute('aria-label') === title);
const dialog = () => document.querySelector('[role=dialog]');
const fill = (input, value) => {
  Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(input, value);
  input.dispatchEvent(new Event('input', { bubbles: true }));
};
)";

// Runs `body` in the page with the helpers; a page between screens may answer null.
Json run(RunningApp& app, const std::string& body, const Json& args = Json::array()) {
    try {
        return app.page().execute(std::string(kHelpers) + body, args);
    } catch (const std::runtime_error&) {
        // Null compares unequal to true, so a caller that polls just tries again. The error text
        // is dropped here, which means a script that keeps failing shows up as a poll that ran out
        // of attempts.
        return nullptr;
    }
}

// Clicks the enabled button named `name` (its accessible label or text), inside the card titled
// `card_title` when one is given; answers whether there was one.
bool click(RunningApp& app, const std::string& name, const std::string& card_title = "") {
    // An empty `card_title` is falsy in the page, so the whole document is searched. With a title,
    // the search stays inside that card, or covers the body when no such card is shown. Names must
    // match exactly, and the first enabled match in document order is taken.
    return run(app,
               "const [name, title] = arguments;"
               "const target = button(name, title ? card(title) ?? document.body : document);"
               "if (!target) return false; target.click(); return true;",
               Json::array({name, card_title})) == true;
}

// Looking for the button and clicking it happen in the same script, so the attempt that finds it
// is also the one that clicks it, and its true answer ends the poll.
bool clicked_when_ready(RunningApp& app, const std::string& name,
                        const std::string& card_title = "") {
    return poll_until([&] { return click(app, name, card_title); });
}

// Opens the new-sketch dialog with `opener`, keeps the first size, chooses `place` ("Local" or
// "Cloud"), names the sketch in the editor, saves it there and goes back to the library.
void create_sketch(RunningApp& app, const std::string& opener, const std::string& place,
                   const std::string& title) {
    // A failed ASSERT returns from this function alone, which is also why it has to return void.
    // Callers wrap the call in ASSERT_NO_FATAL_FAILURE so that the test stops too.
    ASSERT_TRUE(clicked_when_ready(app, opener));
    ASSERT_TRUE(clicked_when_ready(app, "Continue"));
    // The choice is matched by the text of the first span inside the button, not by the button's
    // whole text, so further text in the button does not matter. Until the dialog is there the
    // list is empty and the poll goes on.
    ASSERT_TRUE(poll_until([&] {
        return run(app,
                   "const choice = [...(dialog()?.querySelectorAll('button') ?? [])].find("
                   "(b) => b.querySelector('span')?.textContent === arguments[0]);"
                   "if (!choice) return false; choice.click(); return true;",
                   Json::array({place})) == true;
    }));
    ASSERT_TRUE(poll_until([&] {
        return run(app,
                   "const field = document.querySelector('[data-testid=sketch-title-button]');"
                   "if (!field) return false; field.click(); return true;") == true;
    }));
    // The title input is looked for only after the title button was clicked. Filling it and
    // pressing Enter are two separate scripts, so the input event has been dispatched before the
    // key arrives.
    ASSERT_TRUE(poll_until([&] {
        return run(app,
                   "const input = document.querySelector('input[aria-label=\"Sketch title\"]');"
                   "if (!input) return false; fill(input, arguments[0]); return true;",
                   Json::array({title})) == true;
    }));
    (void)run(app,
              "document.querySelector('input[aria-label=\"Sketch title\"]').dispatchEvent("
              "new KeyboardEvent('keydown', { key: 'Enter', bubbles: true })); return true;");
    // A disabled save button counts as not ready yet, so the poll waits for it to be enabled.
    ASSERT_TRUE(poll_until([&] {
        return run(app,
                   "const save = document.querySelector('[data-testid=save-button]');"
                   "if (!save || save.disabled) return false; save.click(); return true;") == true;
    }));
    // Declared outside the lambda so that the last status read is still there after the poll. Both
    // "saved" and "error" end the wait, so a failed save is reported at once and not after all
    // attempts.
    std::string status;
    ASSERT_TRUE(poll_until([&] {
        const Json now = run(app,
                             "return document.querySelector('[data-testid=save-button]')"
                             "?.getAttribute('data-status') ?? null;");
        status = now.is_string() ? now.get<std::string>() : "";
        return status == "saved" || status == "error";
    }));
    // The streamed part is evaluated only when the comparison fails, so the page is asked for its
    // error text just in that case.
    ASSERT_EQ(status, "saved") << run(app,
                                      "return document.querySelector('[data-testid=save-error]')"
                                      "?.textContent ?? null;")
                                      .dump();
    ASSERT_TRUE(clicked_when_ready(app, "Back to library"));
    ASSERT_TRUE(poll_until([&] {
        return run(app, "return !!document.querySelector('[data-testid=library-screen]');") == true;
    }));
}

// What the grid shows: title → badge text and whether the thumbnail picture loaded.
struct ShownCard {
    std::string badge;
    bool thumbnail_loaded = false;
    // Lets a whole map of cards be compared with `==`, badge and thumbnail included.
    bool operator==(const ShownCard&) const = default;
};

std::map<std::string, ShownCard> shown_cards(RunningApp& app) {
    // A picture that failed to load is also `complete`, so its natural width must be above zero as
    // well. A card without a badge gives an empty string.
    const Json cards = run(app, R"(
        return [...document.querySelectorAll('[data-testid=sketch-card]')].map((c) => {
          const img = c.querySelector('img');
          return { title: c.getAttribute('aria-label'),
                   badge: c.querySelector('.uppercase')?.textContent.trim() ?? '',
                   loaded: !!img && img.complete && img.naturalWidth > 0 };
        });)");
    // Keyed by title, so two cards with the same title would fold into one entry; the test gives
    // each sketch a title of its own so that the map's size equals the number of cards.
    std::map<std::string, ShownCard> shown;
    // An empty map therefore stands for no cards as well as for a page that gave no list.
    if (!cards.is_array()) return shown;
    for (const auto& entry : cards) {
        shown[entry.at("title").get<std::string>()] = {entry.at("badge").get<std::string>(),
                                                       entry.at("loaded").get<bool>()};
    }
    return shown;
}

// The local sketch files on disk: id → title.
std::map<std::string, std::string> local_files(const std::filesystem::path& data_home) {
    std::map<std::string, std::string> files;
    const auto dir = data_home / std::string(build_config::kIdentifier) / "sketches";
    // A missing folder counts as no sketches, not as an error.
    if (!std::filesystem::is_directory(dir)) return files;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().extension() != ".json") continue;
        const Json record = Json::parse(read_text(entry.path()));
        // A file must be named after the id inside it: id "local-a" belongs in "local-a.json".
        // EXPECT records a mismatch and lets the listing go on.
        EXPECT_EQ(record.at("id").get<std::string>() + ".json", entry.path().filename().string());
        files[record.at("id").get<std::string>()] = record.at("title").get<std::string>();
    }
    return files;
}

// The backend's `sketches` rows: title → thumbnail.
std::map<std::string, std::string> cloud_rows(const std::filesystem::path& backend_dir) {
    // Opened read-only, so looking at the rows can neither change the backend's database nor
    // create one that is not there.
    sqlite3* raw = nullptr;
    const auto file = (backend_dir / "quillmoth.sqlite3").string();
    const int opened = sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
    // SQLite can hand back a handle even when opening fails, and that handle must be closed too,
    // so it gets its owner before the result is checked. Closing a null handle does nothing.
    const std::unique_ptr<sqlite3, decltype(&sqlite3_close)> db(raw, &sqlite3_close);
    if (opened != SQLITE_OK) throw std::runtime_error("cannot open " + file);
    // The backend is running and may hold a lock, so a blocked read retries for up to 5000 ms
    // before it gives up.
    sqlite3_busy_timeout(db.get(), 5000);
    sqlite3_stmt* raw_statement = nullptr;
    if (sqlite3_prepare_v2(db.get(), "SELECT title, thumbnail FROM sketches", -1, &raw_statement,
                           nullptr) != SQLITE_OK) {
        throw std::runtime_error(sqlite3_errmsg(db.get()));
    }
    // Declared after `db`, so it is destroyed first. The order matters because sqlite3_close
    // refuses to close a connection that still has unfinalized statements.
    const std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> statement(raw_statement,
                                                                               &sqlite3_finalize);
    std::map<std::string, std::string> rows;
    const auto text = [&](int column) {
        // A NULL column comes back as a null pointer, from which a string must not be built, so it
        // is turned into an empty string.
        const auto* value = sqlite3_column_text(statement.get(), column);
        return value == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(value));
    };
    while (sqlite3_step(statement.get()) == SQLITE_ROW) rows[text(0)] = text(1);
    return rows;
}

// The sorted values (titles of files by id) or keys (titles of rows), for comparisons without ids.
std::vector<std::string> titles_of(const std::map<std::string, std::string>& files) {
    std::vector<std::string> titles;
    for (const auto& [id, title] : files) titles.push_back(title);
    // The map is ordered by id, so its titles arrive in no useful order until sorted. `keys_of`
    // needs no sort, because there the titles are the map's keys and already ordered.
    std::sort(titles.begin(), titles.end());
    return titles;
}

std::vector<std::string> keys_of(const std::map<std::string, std::string>& rows) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : rows) keys.push_back(key);
    return keys;
}

using Titles = std::vector<std::string>;

TEST(HostLibrary, LocalAndCloudSketchesAreListedRenamedDuplicatedAndDeleted) {
    // Declared first so that it is destroyed last, after the app, the desktop and the backend that
    // use folders inside it.
    const quillmoth::testing::TempDir home;
    const auto backend_dir = home.path() / "backend";
    const RunningBackend backend(backend_dir, "quillmoth-library-backend.log");

    const VirtualDesktop desktop(1440, 900, home.path());
    RunningApp app(desktop, home.path(), "quillmoth-library.log", RunningApp::binary(),
                   backend.program_environment());
    const auto data_home = home.path() / "data";

    // Sign up with e-mail and password; the library opens empty.
    ASSERT_TRUE(clicked_when_ready(app, "Sign up"));
    ASSERT_EQ(run(app, R"(
        fill(document.querySelector('input[aria-label=Email]'), 'lib@example.com');
        fill(document.querySelector('input[aria-label=Password]'), 'secret-password');
        return true;)"),
              true);
    ASSERT_TRUE(clicked_when_ready(app, "Create account"));
    ASSERT_TRUE(poll_until([&] {
        return run(app, "return document.body.textContent.includes('No sketches yet');") == true;
    }));

    // A sketch on this computer and one in the account, each made through the new-sketch dialog
    // and stored by the editor's save button, then back to the library.
    ASSERT_NO_FATAL_FAILURE(create_sketch(app, "Start sketching", "Local", "Harbour"));
    ASSERT_NO_FATAL_FAILURE(create_sketch(app, "New sketch", "Cloud", "Meadow"));
    const auto files = local_files(data_home);
    ASSERT_EQ(titles_of(files), Titles{"Harbour"});
    // `rfind` with position 0 can match only at the start, so this is a prefix test. `begin()` is
    // valid because the ASSERT before it established that there is one file.
    EXPECT_EQ(files.begin()->first.rfind("local-", 0), 0U) << files.begin()->first;
    const auto rows = cloud_rows(backend_dir);
    ASSERT_EQ(keys_of(rows), Titles{"Meadow"});
    // Kept for the duplicate step, where the copied row must carry exactly this value.
    const std::string thumbnail = rows.at("Meadow");
    EXPECT_EQ(thumbnail.rfind("data:image/jpeg;base64,", 0), 0U) << thumbnail.substr(0, 40);

    // The library lists both, with their storage badges and thumbnails.
    const std::map<std::string, ShownCard> both{{"Harbour", {"Local", true}},
                                                {"Meadow", {"Cloud", true}}};
    // Polled because the pictures may finish loading after the cards appear; the maps are equal
    // only once both thumbnails have loaded.
    ASSERT_TRUE(poll_until([&] { return shown_cards(app) == both; }));

    // Renaming in place changes the file and the row.
    for (const auto& [from, to] : std::map<std::string, std::string>{
             {"Harbour", "Harbour at dusk"}, {"Meadow", "Meadow in spring"}}) {
        ASSERT_TRUE(clicked_when_ready(app, "Rename sketch", from));
        ASSERT_TRUE(poll_until([&] {
            return run(app,
                       "const input = document.querySelector('input[aria-label=\"Sketch title\"]');"
                       "if (!input) return false; fill(input, arguments[0]); return true;",
                       Json::array({to})) == true;
        }));
        (void)run(app,
                  "document.querySelector('input[aria-label=\"Sketch title\"]').dispatchEvent("
                  "new KeyboardEvent('keydown', { key: 'Enter', bubbles: true })); return true;");
    }
    // Pressing Enter does not wait for the stores, so the file and the row are polled until both
    // carry the new title.
    ASSERT_TRUE(poll_until([&] {
        return titles_of(local_files(data_home)) == Titles{"Harbour at dusk"} &&
               keys_of(cloud_rows(backend_dir)) == Titles{"Meadow in spring"};
    }));
    EXPECT_EQ(shown_cards(app).count("Harbour at dusk"), 1U);

    // Duplicating makes a new file with a new local id and a new row with the same thumbnail.
    ASSERT_TRUE(clicked_when_ready(app, "Duplicate sketch", "Harbour at dusk"));
    ASSERT_TRUE(poll_until([&] { return shown_cards(app).count("Copy of Harbour at dusk") == 1; }));
    ASSERT_TRUE(clicked_when_ready(app, "Duplicate sketch", "Meadow in spring"));
    // Two originals and two copies make four cards; reaching that number means the second copy has
    // arrived and the stores can be read.
    ASSERT_TRUE(poll_until([&] { return shown_cards(app).size() == 4; }));
    const auto both_files = local_files(data_home);
    EXPECT_EQ(titles_of(both_files), (Titles{"Copy of Harbour at dusk", "Harbour at dusk"}));
    for (const auto& [id, title] : both_files) EXPECT_EQ(id.rfind("local-", 0), 0U) << id;
    const auto copied = cloud_rows(backend_dir);
    EXPECT_EQ(keys_of(copied), (Titles{"Copy of Meadow in spring", "Meadow in spring"}));
    EXPECT_EQ(copied.at("Copy of Meadow in spring"), thumbnail);
    EXPECT_EQ(shown_cards(app).at("Copy of Meadow in spring"), (ShownCard{"Cloud", true}));

    // Deleting one card asks with the text for where it lives, then removes the file or the row.
    const std::map<std::string, std::string> confirmations{
        {"Harbour at dusk",
         "“Harbour at dusk” will be removed from this computer. This can’t be undone."},
        {"Meadow in spring",
         "“Meadow in spring” will be permanently deleted. This can’t be undone."}};
    // The map runs in title order, so the local sketch goes first and the cloud one second.
    for (const auto& [title, text] : confirmations) {
        ASSERT_TRUE(clicked_when_ready(app, "Delete sketch", title));
        ASSERT_TRUE(poll_until([&] {
            return run(app, "return dialog()?.textContent.includes(arguments[0]) ?? false;",
                       Json::array({text})) == true;
        })) << title;
        ASSERT_EQ(run(app, "button('Delete', dialog()).click(); return true;"), true);
        // The card must be gone before the next round opens its own dialog.
        ASSERT_TRUE(poll_until([&] { return shown_cards(app).count(title) == 0; })) << title;
    }
    EXPECT_EQ(titles_of(local_files(data_home)), Titles{"Copy of Harbour at dusk"});
    EXPECT_EQ(keys_of(cloud_rows(backend_dir)), Titles{"Copy of Meadow in spring"});

    // Both copies together through select mode.
    ASSERT_TRUE(clicked_when_ready(app, "Select"));
    ASSERT_EQ(run(app,
                  "card('Copy of Harbour at dusk').click(); card('Copy of Meadow in spring')"
                  ".click(); return true;"),
              true);
    // Names are compared whole, so "Delete" does not match the cards' "Delete sketch" buttons.
    // Once the dialog is open, the search is limited to it, which keeps this button out of the
    // way.
    ASSERT_TRUE(clicked_when_ready(app, "Delete"));
    // The number in the dialog's label shows that both card clicks were taken as selections.
    ASSERT_TRUE(poll_until([&] {
        return run(app, "return dialog()?.getAttribute('aria-label') ?? null;") ==
               "Delete 2 sketches?";
    }));
    ASSERT_EQ(run(app, "button('Delete', dialog()).click(); return true;"), true);
    ASSERT_TRUE(poll_until([&] {
        return run(app, "return document.body.textContent.includes('No sketches yet');") == true;
    }));
    EXPECT_TRUE(local_files(data_home).empty());
    EXPECT_TRUE(cloud_rows(backend_dir).empty());

    app.close_window();
    // `wait_for_exit` gives an empty optional when the program does not end in time, which is
    // unequal to 0, so a hang fails here just like a bad exit status.
    EXPECT_EQ(app.process().wait_for_exit(), 0);
}

}  // namespace
}  // namespace quillmoth::gui_testing
