/*
 * Checks how sketches are kept on disk, from the id rule through the JSON text to the folder of
 * files. A record is turned into text and back, the store writes that text to a file named after
 * the id, and a listing needs just the metadata of each file. The store tests therefore compare
 * file bytes with serialize_local_sketch and listing entries with meta_of. They share a fixture
 * that gives each test a fresh folder. Files that a listing skips are reported on stderr, so the
 * tests capture it right around the call.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <string>

#include "quillmoth/app_data/atomic_file.hpp"
#include "quillmoth/app_data/directory_entries.hpp"
#include "quillmoth/app_data/local_sketch.hpp"
#include "quillmoth/app_data/local_sketch_store.hpp"
#include "quillmoth/app_data/paths.hpp"
#include "quillmoth/app_data/sketch_id.hpp"
#include "quillmoth/app_data/sketch_meta_reader.hpp"
#include "quillmoth/desktop/command_error.hpp"
#include "temp_dir.hpp"

namespace quillmoth::app_data {
namespace {

using quillmoth::testing::read_text;
using quillmoth::testing::TempDir;
using quillmoth::testing::write_text;

struct IdCase {
    std::string id;
    bool valid;
};

// An id is 7 to 79 bytes long: the prefix takes 6, so 73 more bytes make 79 and pass, while 74
// make 80 and fail. The prefix must be in lower case. Dots, underscores, slashes, spaces and
// non-ASCII letters are refused after it, but a further hyphen is fine.
TEST(SketchId, FollowsTheIdRule) {
    const IdCase cases[] = {
        {"local-", false},                         // 6 bytes
        {"local-a", true},                         // 7 bytes
        {"local-" + std::string(73, 'a'), true},   // 79 bytes
        {"local-" + std::string(74, 'a'), false},  // 80 bytes
        {"local-ab.cd", false},
        {"local-a_b", false},
        {"local-a/b", false},
        {"local--x", true},
        {"local-a..b", false},
        {"local-a b", false},
        {"Local-abc", false},
        {"sketch-abc", false},
        {"local-\xC3\xA9t\xC3\xA9", false},
        {"local-3f2c1a9e-8d7b-4c6a-9e5f-0a1b2c3d4e5f", true},
    };
    for (const auto& [id, valid] : cases) {
        EXPECT_EQ(is_valid_sketch_id(id), valid) << id;
        if (valid) {
            EXPECT_EQ(sketch_path("/d", id), std::filesystem::path("/d") / (id + ".json"));
        } else {
            // The path function checks the id itself and throws before it gives a path, so an id
            // with a slash cannot lead out of the folder.
            EXPECT_THROW((void)sketch_path("/d", id), CommandError) << id;
        }
    }
}

// The defaults exercise the format: the title needs escaping and holds a non-ASCII character, the
// size does not fit in 32 bits, and the canvas data is itself JSON, so its quotes must be escaped
// once more inside the record.
LocalSketchFile sample(std::string id = "local-a",
                       std::string updated_at = "2024-05-01T10:00:00.000Z") {
    return LocalSketchFile{std::move(id),
                           "Title \"q\" \xE2\x9C\x8F\n",
                           1920,
                           1080,
                           std::move(updated_at),
                           123456789012ULL,
                           "data:image/png;base64,AAA",
                           R"({"__v":1,"layers":[]})"};
}

TEST(SketchFormat, WritesCompactJsonInRecordOrder) {
    // Quotes and the newline are escaped, while the UTF-8 bytes of the title go out as they are.
    // Those bytes need an ordinary literal between the raw ones, since a raw string does not
    // interpret \x escapes.
    EXPECT_EQ(serialize_local_sketch(sample()),
              R"({"id":"local-a","title":"Title \"q\" )"
              "\xE2\x9C\x8F"
              R"(\n","width":1920,"height":1080,"updated_at":"2024-05-01T10:00:00.000Z",)"
              R"("size_bytes":123456789012,"thumbnail":"data:image/png;base64,AAA",)"
              R"("canvas_data":"{\"__v\":1,\"layers\":[]}"})");
    LocalSketchFile bare = sample();
    bare.thumbnail.reset();
    bare.canvas_data.reset();
    const std::string text = serialize_local_sketch(bare);
    // An absent optional field is written as null and not left out, so the file has all eight keys
    // either way.
    EXPECT_NE(text.find(R"("thumbnail":null,"canvas_data":null})"), std::string::npos) << text;
}

TEST(SketchFormat, RoundTripsByteForByte) {
    const std::string text = serialize_local_sketch(sample());
    const LocalSketchFile parsed = parse_local_sketch(text);
    EXPECT_EQ(parsed, sample());
    EXPECT_EQ(serialize_local_sketch(parsed), text);
}

TEST(SketchFormat, ReadsKeysInAnyOrderAndIgnoresUnknownOnes) {
    const auto parsed = parse_local_sketch(
        R"({"size_bytes":0,"local":true,"updated_at":"u","height":2,"width":1,"title":"t","id":"local-a"})");
    // Without their keys, thumbnail and canvas_data read as nullopt. The parentheses around the
    // record keep the commas in its braces from splitting the macro's arguments.
    EXPECT_EQ(parsed, (LocalSketchFile{"local-a", "t", 1, 2, "u", 0, std::nullopt, std::nullopt}));
}

struct ReadErrorCase {
    std::string text;
    std::string error;
};

// Each row breaks one field and expects a message that names it. The height 4294967296 is 2^32,
// one more than an unsigned 32-bit integer can hold, and it must be refused rather than wrapped to
// 0.
TEST(SketchFormat, RejectsDuplicateMissingAndMistypedFields) {
    const ReadErrorCase cases[] = {
        {R"({"id":"local-a","id":"local-b","title":"t","width":1,"height":1,"updated_at":"u","size_bytes":1})",
         "duplicate field `id`"},
        {R"({"id":"local-a","title":"t","width":1,"height":1,"updated_at":"u"})",
         "missing field `size_bytes`"},
        {R"({"id":"local-a","width":1,"height":1,"updated_at":"u","size_bytes":1})",
         "missing field `title`"},
        {R"({"id":"local-a","title":"t","width":-1,"height":1,"updated_at":"u","size_bytes":1})",
         "invalid type for field `width`: expected an unsigned 32-bit integer"},
        {R"({"id":"local-a","title":"t","width":1.5,"height":1,"updated_at":"u","size_bytes":1})",
         "invalid type for field `width`: expected an unsigned 32-bit integer"},
        {R"({"id":"local-a","title":"t","width":1,"height":4294967296,"updated_at":"u","size_bytes":1})",
         "invalid type for field `height`: expected an unsigned 32-bit integer"},
        {R"({"id":"local-a","title":"t","width":1,"height":1,"updated_at":"u","size_bytes":1,"thumbnail":5})",
         "invalid type for field `thumbnail`: expected a string or null"},
    };
    for (const auto& [text, error] : cases) {
        try {
            (void)parse_local_sketch(text);
            ADD_FAILURE() << "accepted " << text;
        } catch (const CommandError& failure) {
            // One side is a C string and the other a std::string, so this compares the text and
            // not two pointers.
            EXPECT_EQ(failure.what(), error) << text;
        }
    }
    // Duplicates inside nested values are not fields of the record.
    EXPECT_NO_THROW((void)parse_local_sketch(
        R"({"x":{"a":1,"a":2},"id":"local-a","title":"t","width":1,"height":1,"updated_at":"u","size_bytes":1})"));
    // Text that breaks off after a key fails with the same exception type as a wrong field, so
    // callers need a single handler.
    EXPECT_THROW((void)parse_local_sketch("{\"id\":"), CommandError);
}

// Members are initialised in the order of their declaration, and paths is built from root.path(),
// so root has to stay first. dir() only works out where the sketches belong and creates nothing.
class SketchStore : public ::testing::Test {
  protected:
    TempDir root;
    FixedPathService paths{root.path() / "com.quillmoth.desktop"};
    std::filesystem::path dir() const { return root.path() / "com.quillmoth.desktop" / "sketches"; }
};

TEST_F(SketchStore, WritesReadsAndRenamesKeepingOtherFieldsByteForByte) {
    EXPECT_EQ(write_local_sketch(paths, sample()), "local-a");
    EXPECT_EQ(read_text(dir() / "local-a.json"), serialize_local_sketch(sample()));
    EXPECT_EQ(read_local_sketch(paths, "local-a"), sample());

    // The title is stored with its outer spaces, and the new time comes from the caller, so the
    // exact bytes of the result can be predicted.
    rename_local_sketch(paths, "local-a", "  New  ", "2025-01-01T00:00:00.000Z");
    LocalSketchFile expected = sample();
    expected.title = "  New  ";
    expected.updated_at = "2025-01-01T00:00:00.000Z";
    EXPECT_EQ(read_text(dir() / "local-a.json"), serialize_local_sketch(expected));
}

TEST_F(SketchStore, ExtraKeysAreDroppedOnTheNextWrite) {
    write_text(
        dir() / "local-a.json",
        R"({"id":"local-a","title":"t","width":1,"height":1,"updated_at":"u","size_bytes":1,"local":1})");
    // The rename writes the whole record again. The extra key has no field to live in and is lost,
    // and the two optional fields that were absent come back as explicit nulls.
    rename_local_sketch(paths, "local-a", "n", "v");
    EXPECT_EQ(
        read_text(dir() / "local-a.json"),
        R"({"id":"local-a","title":"n","width":1,"height":1,"updated_at":"v","size_bytes":1,"thumbnail":null,"canvas_data":null})");
}

TEST_F(SketchStore, InvalidIdsTouchNothing) {
    for (const std::string id : {"local-", "local-a/b", "../x"}) {
        EXPECT_THROW((void)read_local_sketch(paths, id), CommandError);
        EXPECT_THROW(rename_local_sketch(paths, id, "t", "u"), CommandError);
        EXPECT_THROW(write_local_sketch(paths, sample(id)), CommandError);
    }
    // is_empty throws for a folder that does not exist, so this line also needs the refused calls
    // to have left an empty sketches folder behind.
    EXPECT_TRUE(std::filesystem::is_empty(dir()));
}

TEST_F(SketchStore, ListsNewestFirstStablyAndSkipsWhatItCannotRead) {
    EXPECT_TRUE(list_local_sketches(paths).empty());
    write_local_sketch(paths, sample("local-first", "2024-05-01T00:00:00.000Z"));
    write_local_sketch(paths, sample("local-second", "2024-05-02T00:00:00.000Z"));
    write_local_sketch(paths, sample("local-nottime", "yesterday"));
    write_local_sketch(paths, sample("local-tie1", "2024-05-01T00:00:00.000Z"));
    write_local_sketch(paths, sample("local-tie2", "2024-05-01T00:00:00.000Z"));
    // Listed under the id inside the file, not the file name.
    write_text(dir() / "renamed.json", serialize_local_sketch(sample("local-inner", "2023")));
    write_text(dir() / "notes.txt", "x");
    // The ending must be .json in lower case with a name in front of it. These names are passed
    // over without a log line, which the exact comparison of the log below confirms; only
    // broken.json is reported.
    write_text(dir() / "a.JSON", "x");
    write_text(dir() / ".json", "x");
    write_text(dir() / "broken.json", "{");

    ::testing::internal::CaptureStderr();
    const auto listing = list_local_sketches(paths);
    const std::string log = ::testing::internal::GetCapturedStderr();

    std::vector<std::string> ids;
    for (const auto& meta : listing) ids.push_back(meta.id);
    // Ten files are in the folder: three are ignored for their names and one for its content. The
    // rest are ordered by comparing updated_at as text, from high to low: "yesterday", then 2 May,
    // then the three of 1 May, then "2023".
    ASSERT_EQ(ids.size(), 6U);
    EXPECT_EQ(ids[0], "local-nottime");  // "y" sorts after every digit
    EXPECT_EQ(ids[1], "local-second");
    EXPECT_EQ(ids[5], "local-inner");
    // The three sketches of the same time keep the folder's order among themselves.
    std::vector<std::string> ties(ids.begin() + 2, ids.begin() + 5);
    // The order in which a folder gives its entries is unspecified, so the expected order of the
    // ties is read from the same folder instead of being written down. Nothing may be added or
    // removed between the listing and this walk.
    std::vector<std::string> folder_order;
    for (const auto& entry : std::filesystem::directory_iterator(dir())) {
        const auto name = entry.path().stem().string();
        if (name == "local-first" || name == "local-tie1" || name == "local-tie2") {
            folder_order.push_back(name);
        }
    }
    EXPECT_EQ(ties, folder_order);
    EXPECT_EQ(listing[1], meta_of(sample("local-second", "2024-05-02T00:00:00.000Z")));

    // The file holds one byte, so its end is met at offset 1.
    EXPECT_EQ(log, "[quillmoth] Skipping unreadable local sketch " +
                       (dir() / "broken.json").string() + ": unexpected end of file at byte 1\n");
}

// A failing disk or network folder can fail to give one entry and still give the ones after it.
TEST_F(SketchStore, AnEntryTheSystemCannotReadIsSkippedSilentlyAndTheListingGoesOn) {
    write_local_sketch(paths, sample("local-before", "2024-05-01T00:00:00.000Z"));
    write_local_sketch(paths, sample("local-after", "2024-05-02T00:00:00.000Z"));
    using Kind = DirectoryStep::Kind;
    // The listing takes its entries from a function, which lets the test hand it failures that a
    // healthy disk would not produce. Two in a row show that it does not give up after the first.
    const std::vector<DirectoryStep> steps{
        {Kind::entry, dir() / "local-before.json"},
        {Kind::unreadable, {}},
        {Kind::unreadable, {}},
        {Kind::entry, dir() / "local-after.json"},
    };
    std::size_t at = 0;
    ::testing::internal::CaptureStderr();
    // Once the steps run out, a default DirectoryStep tells the listing that the walk is over.
    const auto listing =
        list_sketch_entries([&] { return at < steps.size() ? steps[at++] : DirectoryStep{}; });
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    ASSERT_EQ(listing.size(), 2U);
    // The later entry was met last but has the newer time, so it must come first.
    EXPECT_EQ(listing[0].id, "local-after");
    EXPECT_EQ(listing[1].id, "local-before");

    // The walk over the real folder gives every name but "." and "..", and nothing for a folder
    // that is not there.
    auto entries = DirectoryEntries::open(dir());
    ASSERT_TRUE(entries.has_value());
    std::vector<std::string> names;
    // The loop ends at the first step that is not an entry, be it the end or a failure. A failure
    // would leave names short and show in the comparison below.
    for (auto step = entries->next(); step.kind == Kind::entry; step = entries->next()) {
        names.push_back(step.path.filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"local-after.json", "local-before.json"}));
    EXPECT_FALSE(DirectoryEntries::open(dir() / "missing").has_value());
}

TEST_F(SketchStore, DeletesInOrderAndStopsAtTheFirstInvalidId) {
    EXPECT_EQ(delete_local_sketches(paths, {}), 0U);
    write_local_sketch(paths, sample("local-a"));
    write_local_sketch(paths, sample("local-b"));
    write_local_sketch(paths, sample("local-c"));
    // The result counts files really removed. The first local-c counts, local-gone was never
    // there, and the second local-c is already gone, which makes 1; neither miss is an error.
    EXPECT_EQ(delete_local_sketches(paths, {"local-c", "local-gone", "local-c"}), 1U);
    try {
        (void)delete_local_sketches(paths, {"local-a", "local- space", "local-b"});
        ADD_FAILURE() << "an invalid id was accepted";
    } catch (const CommandError& error) {
        EXPECT_STREQ(error.what(), "Invalid sketch id");
    }
    // Ids are checked one at a time as the deletion proceeds, not all beforehand. local-a is
    // therefore gone when the second id throws, and local-b is not reached.
    EXPECT_FALSE(std::filesystem::exists(dir() / "local-a.json"));
    EXPECT_TRUE(std::filesystem::exists(dir() / "local-b.json"));
}

TEST_F(SketchStore, MissingFilesAndUnusableFoldersReportTheSystemText) {
    try {
        (void)read_local_sketch(paths, "local-none");
        ADD_FAILURE();
    } catch (const CommandError& error) {
        EXPECT_STREQ(error.what(), "No such file or directory");
    }
    // A file where the sketches folder should be.
    std::filesystem::remove_all(dir());
    write_text(dir(), "not a folder");
    // A folder that cannot be opened as one fails the whole listing, unlike a single bad file,
    // which is merely skipped.
    EXPECT_THROW((void)list_local_sketches(paths), CommandError);
    EXPECT_THROW(write_local_sketch(paths, sample()), CommandError);
}

TEST_F(SketchStore, StartUpPreparationDropsOnlyAnEmptyLegacyFolderAndLogsFailures) {
    const auto app = root.path() / "com.quillmoth.desktop";
    std::filesystem::create_directories(app / "preferences");
    ensure_dirs(paths);
    EXPECT_FALSE(std::filesystem::exists(app / "preferences"));
    EXPECT_TRUE(std::filesystem::is_directory(dir()));
    // One file inside is enough to keep the legacy folder, so user data is not lost at start-up.
    write_text(app / "preferences" / "kept.json", "{}");
    ensure_dirs(paths);
    EXPECT_TRUE(std::filesystem::exists(app / "preferences" / "kept.json"));

    // The data folder is now a path to a regular file, so nothing can be created below it.
    // ensure_dirs has to log this and return, because an exception here would fail the test.
    const FixedPathService blocked(app / "preferences" / "kept.json");
    ::testing::internal::CaptureStderr();
    ensure_dirs(blocked);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "[quillmoth] Could not create app data folders: Not a directory\n");
}

// The kernel kills the writer with SIGXFSZ in the middle of writing once the file reaches the
// size limit: the old file must survive whole, and listings must not see the half-written one.
TEST_F(SketchStore, AWriterKilledMidWriteLeavesTheOldFileIntact) {
    write_local_sketch(paths, sample());
    const std::string before = read_text(dir() / "local-a.json");
    LocalSketchFile bigger = sample();
    // 64 KiB of content is sixteen times the limit of 4096 bytes set below, so the write cannot
    // finish.
    bigger.canvas_data = std::string(64 * 1024, 'x');

    // EXPECT_EXIT runs this in a child process, so the limits do not touch the test program itself
    // and the parent can inspect the folder afterwards.
    const auto write_under_a_size_limit = [&] {
        // SIGXFSZ dumps core by default; a limit of 0 prevents the file.
        const rlimit no_core{0, 0};
        ::setrlimit(RLIMIT_CORE, &no_core);
        const rlimit small{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &small);
        write_local_sketch(paths, bigger);
        // Reached only if the write survives. The normal exit then fails the check for the signal.
        // std::exit does not run the fixture's destructor, so the child does not remove the folder
        // it shares with the parent.
        std::exit(0);
    };
    EXPECT_EXIT(write_under_a_size_limit(), ::testing::KilledBySignal(SIGXFSZ), "");

    // The old content can only survive if the new one is not written over it in place.
    EXPECT_EQ(read_text(dir() / "local-a.json"), before);
    ::testing::internal::CaptureStderr();
    const auto listing = list_local_sketches(paths);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    ASSERT_EQ(listing.size(), 1U);
    EXPECT_EQ(listing[0], meta_of(sample()));
}

// make creates the odd file at the path it is given. reason is the text expected both at the end
// of the log line and as the error of a direct read.
struct OddFile {
    std::string name;
    std::function<void(const std::filesystem::path&)> make;
    std::string reason;
};

// Nothing but regular files is opened for reading, and nothing so large that it would exhaust
// memory: a FIFO would block every later command, a link to a device would never end.
TEST_F(SketchStore, OddFilesAreSkippedAndLoggedWhileTheOthersList) {
    const OddFile odd[] = {
        {"local-fifo.json", [](const auto& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); },
         "not a regular file"},
        {"local-zero.json",
         [](const auto& path) { std::filesystem::create_symlink("/dev/zero", path); },
         "not a regular file"},
        {"x.json", [](const auto& path) { std::filesystem::create_directory(path); },
         "not a regular file"},
        {"local-huge.json",
         [](const auto& path) {
             write_text(path, "{");
             // Growing the file leaves a hole instead of writing data, so it takes hardly any
             // space and still reports one byte more than the limit.
             std::filesystem::resize_file(path, kMaxLocalSketchBytes + 1);  // sparse
         },
         "file too large (1073741825 bytes; the limit is 1073741824)"},
    };
    write_local_sketch(paths, sample("local-good"));
    for (const auto& file : odd) file.make(dir() / file.name);

    ::testing::internal::CaptureStderr();
    const auto listing = list_local_sketches(paths);
    const std::string log = ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(listing.size(), 1U);
    EXPECT_EQ(listing[0].id, "local-good");
    for (const auto& file : odd) {
        const std::string line = "[quillmoth] Skipping unreadable local sketch " +
                                 (dir() / file.name).string() + ": " + file.reason + "\n";
        // Searching for each line, rather than comparing the whole log, leaves the order free,
        // since that follows the folder.
        EXPECT_NE(log.find(line), std::string::npos) << log;
        // Five characters are the length of ".json". The remaining "x" is not a valid id, so the
        // folder is checked through the listing alone.
        const auto id = file.name.substr(0, file.name.size() - 5);
        if (!is_valid_sketch_id(id)) continue;
        try {
            (void)read_local_sketch(paths, id);
            ADD_FAILURE() << "read " << file.name;
        } catch (const CommandError& error) {
            EXPECT_EQ(error.what(), file.reason);
        }
    }
}

struct MetaCase {
    std::string name;
    std::string text;
    std::string error;  // empty: reads as `meta`
};

TEST_F(SketchStore, ListingReadsTheMetadataWithoutTheContent) {
    LocalSketchFile big = sample("local-big");
    // The content is 8 MiB long and ends in quotes, backslashes and a brace. Once escaped in the
    // file, these resemble the end of the record and must not be taken for it.
    big.canvas_data = std::string(8U << 20U, 'x') + "\"\\\n\\\"}";
    write_local_sketch(paths, big);
    MetaReadStats stats;
    EXPECT_EQ(read_local_sketch_meta(dir() / "local-big.json", kMaxLocalSketchBytes, &stats),
              meta_of(big));
    // Fewer than 64 KiB are read from a file of over 8 MiB, so the cost of a listing does not grow
    // with the size of the drawings.
    EXPECT_LT(stats.bytes_read, 64U * 1024U);
    EXPECT_EQ(read_local_sketch(paths, "local-big"), big);

    // An object left open after its comma, 81 bytes long, to which the rows add their endings. The
    // row with the content first cuts off the brace and the comma to place the same members after
    // its own.
    const std::string head =
        R"({"id":"local-a","title":"t","width":1,"height":2,"updated_at":"u","size_bytes":3,)";
    const LocalSketchMeta meta{"local-a", "t", 1, 2, "u", 3, std::nullopt};
    LocalSketchMeta with_thumb = meta;
    with_thumb.thumbnail = "th";
    // Offsets count from 0. In the row cut inside the content, 81 bytes of head, 17 of thumbnail
    // and 18 of content make 116, the length of the text. With trailing text the object ends after
    // 98 bytes, a space follows at 98 and the stray x stands at 99. The invalid UTF-8 is reported
    // just past the closing quote, at 12, not at the bad byte itself.
    const MetaCase cases[] = {
        {"content last", head + R"("thumbnail":null,"canvas_data":"a\\\"b"})", ""},
        {"content first",
         R"({"canvas_data":"}\"","thumbnail":"th",)" + head.substr(1, head.size() - 2) + "}", ""},
        {"thumbnail after the content", head + R"("canvas_data":"c","thumbnail":"th"})", ""},
        {"unknown member after the content",
         head + R"("thumbnail":null,"canvas_data":"c","x":[1,{"y":"z"}]})", ""},
        {"cut inside the content", head + R"("thumbnail":null,"canvas_data":"abc)",
         "unexpected end of file in a string at byte 116"},
        {"cut after an escaped quote", head + R"("thumbnail":null,"canvas_data":"a\"})",
         "unexpected end of file in a string at byte 117"},
        {"content of the wrong type", head + R"("thumbnail":null,"canvas_data":5})",
         "invalid type for field `canvas_data`: expected a string or null"},
        {"duplicate metadata", head + R"("id":"local-b"})", "duplicate field `id`"},
        {"missing metadata", R"({"id":"local-a","canvas_data":"x"})", "missing field `title`"},
        {"fraction", R"({"width":1.5})",
         "invalid type for field `width`: expected an unsigned 32-bit integer"},
        {"invalid UTF-8", "{\"title\":\"\xC3\"}", "invalid UTF-8 in a string at byte 12"},
        {"trailing text", head + R"("thumbnail":null} x)",
         "unexpected characters after the object at byte 99"},
    };
    for (const auto& [name, text, error] : cases) {
        write_text(dir() / "case.json", text);
        try {
            const auto read = read_local_sketch_meta(dir() / "case.json", kMaxLocalSketchBytes);
            // Reached only when the read succeeds, so a row that expects an error fails here. A
            // row that expects none and throws fails in the handler, where its empty error differs
            // from the message.
            EXPECT_EQ(error, "") << name;
            EXPECT_EQ(read, name == "content first" || name == "thumbnail after the content"
                                ? with_thumb
                                : meta)
                << name;
        } catch (const CommandError& failure) {
            EXPECT_EQ(failure.what(), error) << name;
        }
    }
}

TEST_F(SketchStore, StartUpRemovesTemporaryFilesOfInterruptedWrites) {
    const auto app = root.path() / "com.quillmoth.desktop";
    write_local_sketch(paths, sample());
    // Leftovers carry a leading dot, the target's name, twelve lower-case hexadecimal digits and
    // .tmp. Both the sketches folder and the application folder above it are cleaned.
    const std::vector<std::filesystem::path> stale{dir() / ".local-a.json.0123456789ab.tmp",
                                                   app / ".oauth-pkce.json.abcdefabcdef.tmp"};
    // Each of these misses one part of that pattern: the target name and digits, a lower-case
    // hexadecimal ending, or the leading dot. They may belong to the user and have to stay.
    const std::vector<std::filesystem::path> kept{dir() / ".notes.tmp",
                                                  dir() / ".local-a.json.0123456789aZ.tmp",
                                                  dir() / "local-a.json.0123456789ab.tmp"};
    for (const auto& path : stale) write_text(path, "partial");
    for (const auto& path : kept) write_text(path, "mine");
    ensure_dirs(paths);
    for (const auto& path : stale) EXPECT_FALSE(std::filesystem::exists(path)) << path;
    for (const auto& path : kept) EXPECT_TRUE(std::filesystem::exists(path)) << path;
    EXPECT_EQ(read_local_sketch(paths, "local-a"), sample());
}

}  // namespace
}  // namespace quillmoth::app_data
