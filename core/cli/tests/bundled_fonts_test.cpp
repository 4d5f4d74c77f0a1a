// The command-line tool finds its text faces at run time, next to the program or in the
// installed data folder, wherever the program was copied to.
#include "bundled_fonts.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "quillmoth/raster/codec.hpp"

namespace fs = std::filesystem;
using quillmoth::cli::findBundledFontDirectory;

namespace {

// Checks the font lookup at two levels. The table test calls findBundledFontDirectory directly on
// small made-up folder trees and compares the folder it returns. The InstalledProgram tests copy
// the real program into a temporary layout, run it through a shell, decode the PNG it writes and
// count the pixels that are not white. Both levels work inside a TempDir, which makes a randomly
// named folder and deletes it with everything in it when it goes out of scope.
class TempDir {
  public:
    TempDir() {
        std::random_device seed;
        // Two random numbers in the name keep test processes running at the same time out of each
        // other's folders.
        path_ = fs::temp_directory_path() /
                ("qm-cli-" + std::to_string(seed()) + "-" + std::to_string(seed()));
        fs::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ignored;
        // The overload taking an error code does not throw: an exception leaving a destructor
        // would end the whole test run.
        fs::remove_all(path_, ignored);
    }
    // A copy would delete the folder while the other object still uses it.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

// Creates the missing parent folders too, so touching "bin/fonts/DejaVuSans.ttf/inner" makes
// DejaVuSans.ttf a folder, which one of the cases relies on.
void touch(const fs::path& file) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "x";
}

// A file that cannot be opened reads as an empty string, not as an error.
std::string readText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

TEST(BundledFonts, TheFoldersAreLookedForBesideTheProgramThenInTheDataFolder) {
    struct Case {
        const char* name;
        std::vector<const char*> files;  // relative to the temporary prefix
        // Empty when the lookup has to find nothing.
        std::optional<const char*> expected;
    };
    const std::vector<Case> cases{
        {"beside the program", {"bin/fonts/DejaVuSans.ttf"}, "bin/fonts"},
        {"installed", {"share/quillmoth/fonts/DejaVuSans.ttf"}, "share/quillmoth/fonts"},
        {"beside wins",
         {"bin/fonts/DejaVuSans.ttf", "share/quillmoth/fonts/DejaVuSans.ttf"},
         "bin/fonts"},
        {"a folder without the regular face", {"bin/fonts/DejaVuSans-Bold.ttf"}, std::nullopt},
        {"a folder named like the face", {"bin/fonts/DejaVuSans.ttf/inner"}, std::nullopt},
        {"nothing", {}, std::nullopt},
    };
    for (const auto& c : cases) {
        const TempDir prefix;
        // The program's folder exists even in the case without files, so that case tests missing
        // fonts and not a missing start folder.
        fs::create_directories(prefix.path() / "bin");
        for (const char* file : c.files) touch(prefix.path() / file);
        const auto found = findBundledFontDirectory(prefix.path() / "bin");
        if (c.expected) {
            ASSERT_TRUE(found.has_value()) << c.name;
            // Compares which folder is meant, not how its path is spelled, so a result that goes
            // through ".." would match as well.
            EXPECT_TRUE(fs::equivalent(*found, prefix.path() / *c.expected)) << c.name;
        } else {
            EXPECT_FALSE(found.has_value()) << c.name;
        }
    }
}

// Runs a shell command; its standard output, or none when it failed.
std::optional<std::string> run(const std::string& command) {
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return std::nullopt;
    std::string out;
    std::array<char, 4096> buffer{};
    std::size_t n = 0;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        out.append(buffer.data(), n);
    // pclose gives the command's exit status, so output already collected is dropped when the
    // command fails. A command that succeeds silently gives an empty string, which still counts as
    // a result.
    return pclose(pipe) == 0 ? std::optional(out) : std::nullopt;
}

// A copy of the program in an installed layout (or without fonts) replays a text layer.
class InstalledProgram : public ::testing::Test {
  protected:
    // Replays one text layer ("Hello" unless `text` says otherwise) with its baseline at
    // (10, 50) on a 160 × 80 document and counts the composite pixels in the text's box that are
    // not white (-1 when the run failed).
    int inkedPixels(const fs::path& program, const std::string& options = "",
                    const nlohmann::json& text = {{"content", "Hello"}}) {
        const fs::path script = work_.path() / "text.jsonl";
        // Both runs below share this command, and each overwrites stderr.txt, so stderrText()
        // shows the latest run only.
        const std::string replay = program.string() + " replay " + script.string() +
                                   " --width 160 --height 80 " + options + " 2>" +
                                   (work_.path() / "stderr.txt").string();
        // The layer's id comes from the seeded ids: ask the program for it first.
        std::ofstream(script) << R"({"op":"createTextLayer","x":10,"y":50})"
                                 "\n";
        const auto report = run(replay + " --report");
        if (!report) return -1;
        const auto id = nlohmann::json::parse(*report).at("activeLayerId").get<std::string>();
        // Rewrites the script from the start. The layer is created by the same first line as
        // before, so it gets the id just read from the report and updateText can name it.
        std::ofstream(script) << R"({"op":"createTextLayer","x":10,"y":50})"
                                 "\n"
                              << nlohmann::json{{"op", "updateText"},
                                                {"layerId", id},
                                                {"partial", text},
                                                {"recordNow", true}}
                                     .dump()
                              << "\n";
        const fs::path out = work_.path() / "out.png";
        if (!run(replay + " -o " + out.string())) return -1;
        const std::string bytes = readText(out);
        const auto image = quillmoth::raster::decode_png(
            {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
        if (!image) return -1;
        int inked = 0;
        // The box covers x 8 to 149 and y 20 to 61: 30 rows above the baseline at 50 and 12 from
        // it downwards. One channel below 255 is enough to count a pixel, so soft glyph edges
        // count too.
        for (int y = 20; y < 62; ++y) {
            for (int x = 8; x < 150; ++x) {
                const auto p = image->pixel(x, y);
                if (p.r != 255 || p.g != 255 || p.b != 255) ++inked;
            }
        }
        return inked;
    }

    // Lays out bin/quillmoth-cli and, if asked, share/quillmoth/fonts under a prefix of its own,
    // and returns the program's path.
    fs::path install(const std::string& name, bool withFonts) {
        const fs::path prefix = work_.path() / name;
        fs::create_directories(prefix / "bin");
        fs::copy_file(QM_CLI_PROGRAM, prefix / "bin" / "quillmoth-cli");
        if (withFonts) {
            // Only the parents are made here: the recursive copy creates the last folder, fonts,
            // itself but not the ones above it.
            fs::create_directories(prefix / "share" / "quillmoth");
            fs::copy(QM_BUNDLED_FONTS, prefix / "share" / "quillmoth" / "fonts",
                     fs::copy_options::recursive);
        }
        return prefix / "bin" / "quillmoth-cli";
    }

    std::string stderrText() { return readText(work_.path() / "stderr.txt"); }

    TempDir work_;
};

TEST_F(InstalledProgram, DrawsTextGlyphsWithTheFontsOfItsDataFolder) {
    const fs::path program = install("installed", true);
    EXPECT_GT(inkedPixels(program), 200);
    // Has to come before the next run, which overwrites the captured messages.
    EXPECT_EQ(stderrText(), "");
    EXPECT_EQ(inkedPixels(program, "--no-fonts"), 0);
}

TEST_F(InstalledProgram, WithoutFontsTextIsLaidOutButDrawsNoGlyphsAndSaysWhy) {
    const fs::path program = install("bare", false);
    // Exactly 0 also proves that the run succeeded, since a failed one gives -1.
    EXPECT_EQ(inkedPixels(program), 0);
    EXPECT_NE(stderrText().find("no fonts folder next to the program"), std::string::npos);
}

TEST_F(InstalledProgram, LeavesOutTextTooLargeToDrawInsteadOfRunningOutOfMemory) {
    const fs::path program = install("installed", true);
    EXPECT_EQ(inkedPixels(program, "", {{"content", "Hello"}, {"fontSize", 100000}}), 0);
    // The ordinary size shows that the 0 above comes from the huge size and not from setting
    // fontSize at all.
    EXPECT_GT(inkedPixels(program, "", {{"content", "Hello"}, {"fontSize", 60}}), 200);
}
