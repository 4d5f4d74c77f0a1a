// quillmoth-cli: the drawing core on the command line.
#include <charconv>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "brush_commands.hpp"
#include "bundled_fonts.hpp"
#include "live_replay_command.hpp"
#include "quillmoth/engine/content_format.hpp"
#include "quillmoth/engine/operations.hpp"
#include "quillmoth/engine/replay.hpp"
#include "quillmoth/engine/version.hpp"
#include "quillmoth/raster/data_url.hpp"
#include "quillmoth/raster/native_text.hpp"
#include "read_input.hpp"

namespace {

namespace qe = quillmoth::engine;

// The usage pieces from the other commands begin with seven spaces, the width of "usage: ", so
// they continue the list above them. They have to stay between the command lines and the
// descriptions, since brushCommandsUsage ends with descriptions of its own.
std::string usage() {
    return "usage: quillmoth-cli [--version] [--help]\n"
           "       quillmoth-cli render CONTENT_FILE --width W --height H [-o OUT.png]\n"
           "                     [--thumbnail OUT.jpg] [--no-fonts]\n"
           "       quillmoth-cli replay SCRIPT --width W --height H [-o OUT.png]\n"
           "                     [--content OUT.json] [--report] [--seed N] [--no-fonts]\n"
           "       quillmoth-cli replay --help\n"
           "       quillmoth-cli operations --typescript\n" +
           quillmoth::cli::liveReplayUsage() + quillmoth::cli::brushCommandsUsage() +
           "\n"
           "The Quillmoth drawing core on the command line.\n"
           "\n"
           "  render   load a sketch content file and write its composite over white as PNG\n"
           "           (-o), or the save thumbnail as JPEG (--thumbnail)\n"
           "  replay   run a script of engine operations on a new W x H document, one JSON\n"
           "           object per line: {\"op\": \"<operation>\", ...arguments by name}; then\n"
           "           write the composite (-o), the content string (--content) and, with\n"
           "           --report, a JSON summary of the document on standard output. SCRIPT\n"
           "           may be - for standard input. --seed sets the seed of the layer ids\n"
           "           (default 1).\n"
           "  replay --help  list the operations a script can name\n"
           "  live-replay  run a live session of N participants on one W x H document\n"
           "           (default 128 x 96): each SCRIPT line is a replay operation with\n"
           "           \"participant\" (0 to N-1); the participants' live events reach the\n"
           "           others in each sender's order, senders interleaved by the seed; K runs,\n"
           "           each printing whether every participant's layers are identical and\n"
           "           how many composite pixels differ\n"
           "  operations --typescript  print the page's declarations of the engine operations\n"
           "  --no-fonts  draw no text glyphs: text layers keep the fixed measures a page\n"
           "              without a drawing context uses (as the page's core replays do);\n"
           "              otherwise text draws with the fonts in the program's fonts folder\n"
           "              or in ../share/quillmoth/fonts\n"
           "  --version   print the version and exit\n"
           "  --help      print this text and exit\n";
}

// The operation list comes from the engine, so it is not repeated here; just the command line and
// the line format are written out.
std::string replayHelp() {
    return "usage: quillmoth-cli replay SCRIPT --width W --height H [-o OUT.png]\n"
           "                     [--content OUT.json] [--report] [--seed N] [--no-fonts]\n"
           "\n"
           "Each line of SCRIPT is one JSON object: {\"op\": \"<operation>\", ...arguments by "
           "name}.\n"
           "\n"
           "Operations (arguments name:type, [optional], =default):\n" +
           qe::operationsHelp();
}

// Thrown for mistakes in the command line. run() answers it with the usage text and status 2,
// while other exceptions give the message alone and status 1.
class UsageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Shared by render and replay. The two flags are the options that take no value; the rest are kept
// as text under their dashed names and converted where they are used.
struct Options {
    std::vector<std::string> positional;
    std::map<std::string, std::string> values;
    bool report = false;
    bool noFonts = false;
};

// Accepts one set of options for both commands, without checking that the chosen command uses
// them: render parses --seed and --report but does not read them.
Options parseOptions(std::span<const std::string_view> args) {
    Options options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (arg == "--report") {
            options.report = true;
        } else if (arg == "--no-fonts") {
            options.noFonts = true;
        } else if (arg == "--width" || arg == "--height" || arg == "-o" || arg == "--content" ||
                   arg == "--thumbnail" || arg == "--seed") {
            // Checked before the index moves on, so a trailing "--width" gives a message instead
            // of reading past the end. The value is taken as it stands, even when it starts with a
            // dash, and a repeated option overwrites the earlier one.
            if (i + 1 >= args.size()) throw UsageError(std::string(arg) + " needs a value");
            options.values[std::string(arg)] = std::string(args[++i]);
        } else if (arg.size() > 1 && arg[0] == '-') {
            // The length test lets a lone "-" through as a positional argument, which readInput
            // then treats as standard input.
            throw UsageError("unknown option '" + std::string(arg) + "'");
        } else {
            options.positional.emplace_back(arg);
        }
    }
    return options;
}

// Treats the option as required, so callers with an optional one, such as --seed in replay, test
// for it first. The limit is inclusive.
std::uint64_t parseNumber(const Options& options, const std::string& name, std::uint64_t max) {
    const auto it = options.values.find(name);
    if (it == options.values.end()) throw UsageError(name + " is required");
    std::uint64_t value = 0;
    const std::string& text = it->second;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars takes no leading space or "+", and a minus sign fails for an unsigned type.
    // Stopping early is also refused: "12px" ends at the "p". Digits beyond 64 bits set error, so
    // value is compared with max only after a successful parse.
    if (error != std::errc() || end != text.data() + text.size() || value > max) {
        throw UsageError(name + " must be a whole number up to " + std::to_string(max));
    }
    return value;
}

int dimension(const Options& options, const std::string& name) {
    // Any size is passed on: the engine refuses one that is too large in its own words.
    const auto value = parseNumber(options, name, std::numeric_limits<int>::max());
    if (value == 0) throw UsageError(name + " must be at least 1");
    return static_cast<int>(value);
}

void writeFile(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // An open that failed shows up here as well, because writing to a failed stream leaves it
    // failed.
    if (!out) throw std::runtime_error("cannot write " + path);
}

void writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    // The view refers to the vector's own memory without copying; it is used only during this
    // call, while the caller's vector is alive.
    writeFile(path, {reinterpret_cast<const char*>(bytes.data()), bytes.size()});
}

void writeThumbnail(qe::ReplaySession& session, const std::string& path) {
    // The thumbnail arrives as a data URL, so it is parsed back into the encoded image bytes
    // before going to the file.
    const std::string url = qe::sketchThumbnail(session.engine().compositeCanvas());
    const auto parsed = quillmoth::raster::parse_data_url(url);
    if (!parsed) throw std::runtime_error("thumbnail encoding failed");
    writeBytes(path, parsed->bytes);
}

// The text faces the program ships with; none with --no-fonts, or (with a warning) when they
// are missing, and text then measures the fixed way and draws no glyphs.
std::unique_ptr<quillmoth::raster::TextRasterizer> bundledText(const Options& options) {
    if (options.noFonts) return nullptr;
    const auto programDir = quillmoth::cli::programDirectory();
    // An unknown program folder ends in the same warning as a missing fonts folder, and the
    // command carries on without glyphs.
    const auto fonts =
        programDir ? quillmoth::cli::findBundledFontDirectory(*programDir) : std::nullopt;
    if (!fonts) {
        std::cerr << "quillmoth-cli: no fonts folder next to the program or in "
                     "../share/quillmoth/fonts; text is drawn without glyphs\n";
        return nullptr;
    }
    return std::make_unique<quillmoth::raster::NativeTextRasterizer>(fonts->string());
}

int render(const Options& options) {
    if (options.positional.size() != 1) throw UsageError("render takes one CONTENT_FILE");
    // Declared before the session on purpose: the session gets a bare pointer, and locals are
    // destroyed in reverse order, so the rasterizer outlives it. The pointer is null when there
    // are no fonts.
    const auto text = bundledText(options);
    qe::ReplaySession session(dimension(options, "--width"), dimension(options, "--height"), 1,
                              text.get());
    const std::string content = quillmoth::cli::readInput(options.positional[0]);
    std::optional<std::string> failure;
    // The result comes through a callback that writes to a local by reference. The test below
    // relies on the callback having run by the time loadDocument returns; an empty optional means
    // success.
    session.engine().loadDocument(content,
                                  [&failure](std::optional<std::string> e) { failure = e; });
    if (failure) throw std::runtime_error(*failure);
    // Both outputs may be asked for in one run, and both are made from the same loaded document.
    if (options.values.contains("--thumbnail")) {
        writeThumbnail(session, options.values.at("--thumbnail"));
    }
    if (options.values.contains("-o")) writeBytes(options.values.at("-o"), session.compositePng());
    if (!options.values.contains("-o") && !options.values.contains("--thumbnail")) {
        throw UsageError("render needs -o OUT.png or --thumbnail OUT.jpg");
    }
    return 0;
}

int replay(const Options& options) {
    if (options.positional.size() != 1) throw UsageError("replay takes one SCRIPT");
    // The seed is optional, so it is looked up before parseNumber, which would otherwise report it
    // as required. The limit allows the full 64-bit range.
    const std::uint64_t seed =
        options.values.contains("--seed") ? parseNumber(options, "--seed", UINT64_MAX) : 1;
    const auto text = bundledText(options);
    // As in render, text has to outlive the session that points to it.
    qe::ReplaySession session(dimension(options, "--width"), dimension(options, "--height"), seed,
                              text.get());
    // The whole script runs before any output is written, so the image, the content and the report
    // all describe the final document.
    session.run(quillmoth::cli::readInput(options.positional[0]));
    if (options.values.contains("-o")) writeBytes(options.values.at("-o"), session.compositePng());
    if (options.values.contains("--content")) {
        writeFile(options.values.at("--content"), session.engine().serializeDocument());
    }
    // Each output is independent. With none requested, the script still runs and the command
    // returns 0.
    if (options.report) std::cout << session.report() << '\n';
    return 0;
}

// Commands with their own argument rules are handled first; what remains goes through
// parseOptions. The return value is the exit status: 0 for success, 1 for a failure while working,
// 2 for a wrong command line.
int run(std::span<const std::string_view> args) {
    // The empty test has to come first, because args[0] is read in the tests that follow. Running
    // without arguments prints the same text as --help but returns 2.
    if (args.empty() || args[0] == "--help" || args[0] == "-h") {
        std::cout << usage();
        return args.empty() ? 2 : 0;
    }
    if (args[0] == "--version") {
        std::cout << quillmoth::engine::core_version() << '\n';
        return 0;
    }
    // Handled before parseOptions, which would refuse "--help" as an unknown option. It matches
    // just when nothing else follows.
    if (args[0] == "replay" && args.size() == 2 && (args[1] == "--help" || args[1] == "-h")) {
        std::cout << replayHelp();
        return 0;
    }
    // Any other form of "operations" falls through to the general path: alone it ends as an
    // unknown command, and with another option as an unknown option.
    if (args[0] == "operations" && args.size() == 2 && args[1] == "--typescript") {
        std::cout << qe::operationsTypeScript();
        return 0;
    }
    // These commands parse their own arguments and turn their exceptions into a status, so they
    // stay outside the try below. subspan(1) drops the command name.
    if (args[0] == "live-replay") return quillmoth::cli::runLiveReplayCommand(args.subspan(1));
    if (quillmoth::cli::isBrushCommand(args[0])) {
        return quillmoth::cli::runBrushCommand(args[0], args.subspan(1));
    }
    try {
        // Options are parsed before the command name is checked, so "paint --blue" complains about
        // "--blue" and not about "paint".
        const Options options = parseOptions(args.subspan(1));
        if (args[0] == "render") return render(options);
        if (args[0] == "replay") return replay(options);
        throw UsageError("unknown command '" + std::string(args[0]) + "'");
    } catch (const UsageError& error) {
        std::cerr << "quillmoth-cli: " << error.what() << "\n\n" << usage();
        return 2;
    } catch (const std::exception& error) {
        std::cerr << "quillmoth-cli: " << error.what() << '\n';
        return 1;
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Skips the program name. The views point into argv, which lasts for the whole run, so no text
    // is copied.
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    return run(args);
}
