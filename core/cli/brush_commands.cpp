/*
 * Turns the arguments of brush-preview and brush-stroke into a rendered PNG file. runBrushCommand
 * parses the arguments into a BrushOptions, which preview or stroke then reads through value,
 * number, image and output. Both load a JSON definition, add optional stamp and grain pictures,
 * render, and hand the encoded bytes to writeBytes. Errors travel as exceptions up to
 * runBrushCommand, where the exception type decides the exit status.
 */
#include "brush_commands.hpp"

#include <charconv>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "quillmoth/brush/brush_images.hpp"
#include "quillmoth/brush/brush_job.hpp"
#include "quillmoth/brush/brush_renderer.hpp"
#include "quillmoth/brush/json_reader.hpp"
#include "quillmoth/raster/codec.hpp"
#include "quillmoth/raster/native_codecs.hpp"

namespace quillmoth::cli {
namespace {

namespace qb = quillmoth::brush;
namespace qr = quillmoth::raster;

// Marks a mistake in the command line itself, which ends with the usage text and status 2. Other
// failures, such as an unreadable file, use plain runtime_error and end with status 1.
class BrushUsageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Values are keyed by the option as typed, dashes included ("--width", "-o"), and stay text until
// number() or a caller interprets them.
struct BrushOptions {
    std::vector<std::string> positional;
    std::map<std::string, std::string> values;
};

BrushOptions parse(std::span<const std::string_view> args) {
    // Both commands share this list, so brush-preview also parses options such as --size that only
    // stroke() reads. An option missing here is refused as unknown.
    static constexpr std::string_view kValued[] = {
        "-o",        "--points",   "--width", "--height",      "--seed",  "--frames", "--size",
        "--opacity", "--hardness", "--color", "--taper-input", "--stamp", "--grain"};
    BrushOptions options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        const bool valued =
            std::find(std::begin(kValued), std::end(kValued), arg) != std::end(kValued);
        if (valued) {
            // The next argument is taken as the value whatever it looks like: "--seed -o" stores
            // "-o" as the seed, which number() later refuses. A repeated option keeps its last
            // value.
            if (i + 1 >= args.size()) throw BrushUsageError(std::string(arg) + " needs a value");
            options.values[std::string(arg)] = std::string(args[++i]);
        } else if (arg.size() > 1 && arg[0] == '-') {
            // A lone "-" has length 1, so it does not get here and counts as a positional
            // argument.
            throw BrushUsageError("unknown option '" + std::string(arg) + "'");
        } else {
            options.positional.emplace_back(arg);
        }
    }
    return options;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::uint8_t> readBytes(const std::string& path) {
    const std::string text = readFile(path);
    // Converting char to uint8_t wraps modulo 256, so a byte 0xFF that reads as -1 in a signed
    // char becomes 255 again.
    return {text.begin(), text.end()};
}

void writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // A failed open leaves the stream in a failed state through the write, so this single test
    // reports that case too.
    if (!out) throw std::runtime_error("cannot write " + path);
}

qb::OrderedJson readJson(const std::string& path) {
    // An empty result does not tell bad syntax from excessive nesting, so the message below names
    // both.
    std::optional<qb::OrderedJson> json = qb::readJson<qb::OrderedJson>(readFile(path));
    if (!json) {
        throw std::runtime_error(path + " is not valid JSON (or nests deeper than " +
                                 std::to_string(qb::kMaxJsonDepth) + " levels)");
    }
    return std::move(*json);
}

std::optional<std::string> value(const BrushOptions& o, const std::string& name) {
    const auto it = o.values.find(name);
    if (it == o.values.end()) return std::nullopt;
    return it->second;
}

// The option must be present, because the optional is dereferenced unchecked; callers test value()
// first. Both bounds are inclusive.
double number(const BrushOptions& o, const std::string& name, double low, double high) {
    const std::string text = *value(o, name);
    double v = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
    // The whole text has to be consumed, so "12px" fails at the "p". The range test is written as
    // a negated "inside" because from_chars accepts "nan", and NaN would pass a test of the form v
    // < low || v > high.
    if (error != std::errc() || end != text.data() + text.size() || !(v >= low && v <= high)) {
        throw BrushUsageError(name + " must be a number from " + std::to_string(low) + " to " +
                              std::to_string(high));
    }
    return v;
}

// A stamp or grain picture from a file (PNG, JPEG or TIFF, as the brush creator reads them).
std::optional<qr::Surface> image(const BrushOptions& o, const std::string& name, bool turn) {
    const auto path = value(o, name);
    if (!path) return std::nullopt;
    // The picture is held as a string at this stage, so a quarter turn can be applied before
    // loadImage makes a surface of it.
    const std::string url = qb::readStampImage(*path, readBytes(*path), &qr::decode_tiff);
    return qb::loadImage(turn ? qb::rotateStampImage(url) : url);
}

std::string output(const BrushOptions& o) {
    const auto out = value(o, "-o");
    if (!out) throw BrushUsageError("-o OUT.png is required");
    return *out;
}

int preview(const BrushOptions& o) {
    if (o.positional.size() != 1) throw BrushUsageError("brush-preview takes one DEFINITION.json");
    const qb::BrushDefinition d = qb::normalizeBrushDefinition(readJson(o.positional[0]));
    // The definition's rotateStamp90 turns the stamp alone; the grain keeps its orientation. Both
    // surfaces stay in locals because the renderer receives bare pointers to them, with null for a
    // picture that was not given.
    const std::optional<qr::Surface> stamp = image(o, "--stamp", d.rotateStamp90);
    const std::optional<qr::Surface> grain = image(o, "--grain", false);
    qb::BrushRenderer renderer;
    const qr::Surface out = renderer.renderBrushPreview(
        qb::resolvePreviewSettings(d), {stamp ? &*stamp : nullptr, grain ? &*grain : nullptr});
    writeBytes(output(o), qr::encode_png(out));
    return 0;
}

int stroke(const BrushOptions& o) {
    if (o.positional.size() != 1) throw BrushUsageError("brush-stroke takes one DEFINITION.json");
    qb::OrderedJson record = readJson(o.positional[0]);
    // The overrides below assign members by name, which needs an object; an array or a number is
    // stopped here.
    if (!record.is_object()) throw std::runtime_error("the definition must be a JSON object");
    // Overrides replace the file's values before resolveBrushSettings runs, so they are resolved
    // just like values written in the definition. Options left out keep what the file has.
    if (value(o, "--size")) record["size"] = number(o, "--size", 0, 10000);
    if (value(o, "--opacity")) record["opacity"] = number(o, "--opacity", 0, 100);
    if (value(o, "--hardness")) record["hardness"] = number(o, "--hardness", 0, 100);
    if (const auto color = value(o, "--color")) record["color"] = *color;
    if (const auto input = value(o, "--taper-input")) record["taperInput"] = *input;
    const qb::ResolvedBrushSettings settings = qb::resolveBrushSettings(record);
    const auto pointsPath = value(o, "--points");
    if (!pointsPath) throw BrushUsageError("--points FILE.json is required");
    // Reading the points needs the resolved definition, so this has to follow
    // resolveBrushSettings.
    const std::vector<qb::StrokePoint> points =
        qb::strokePointsFromJson(readJson(*pointsPath), settings.definition());
    qb::BrushStrokeJob job;
    if (!value(o, "--width") || !value(o, "--height")) {
        throw BrushUsageError("--width and --height are required");
    }
    // The range check comes before the cast, so the value fits an int. The cast drops a fraction:
    // 640.9 gives 640.
    job.width = static_cast<int>(number(o, "--width", 1, qb::kMaxBrushJobSide));
    job.height = static_cast<int>(number(o, "--height", 1, qb::kMaxBrushJobSide));
    // The upper bound is 2^32 - 1, the largest uint32_t, and a double holds every whole number up
    // to it exactly. Without the option the job keeps its own default.
    if (value(o, "--seed"))
        job.seed = static_cast<std::uint32_t>(number(o, "--seed", 0, 4294967295.0));
    if (value(o, "--frames")) job.pointsPerFrame = static_cast<int>(number(o, "--frames", 1, 1e6));
    job.stamp = image(o, "--stamp", settings.definition().rotateStamp90);
    job.grain = image(o, "--grain", false);
    writeBytes(output(o), qr::encode_png(qb::renderBrushStrokeJob(settings, points, job)));
    return 0;
}

}  // namespace

// Names accepted here must match the choice in runBrushCommand, which treats everything except
// "brush-preview" as a stroke.
bool isBrushCommand(std::string_view name) {
    return name == "brush-preview" || name == "brush-stroke";
}

// The leading seven spaces match the width of "usage: ", so these lines align when the program's
// main usage text appends them.
std::string brushCommandsUsage() {
    return "       quillmoth-cli brush-preview DEFINITION.json [--stamp IMAGE] [--grain IMAGE]\n"
           "                     -o OUT.png\n"
           "       quillmoth-cli brush-stroke DEFINITION.json --points FILE.json --width W\n"
           "                     --height H [--seed N] [--frames K] [--size S] [--opacity O]\n"
           "                     [--hardness H] [--color #RRGGBB] [--taper-input KIND]\n"
           "                     [--stamp IMAGE] [--grain IMAGE] -o OUT.png\n"
           "\n"
           "  brush-preview  draw a brush's preview strip (or stamp) as PNG\n"
           "  brush-stroke   draw a point list ([{x, y, pressure, time}, ...]) with a brush\n"
           "                 onto a transparent W x H surface; --seed fixes the stroke's\n"
           "                 randomness (default 1), --frames K draws K new points per frame\n"
           "                 as the editor does instead of one full render\n";
}

// Parsing happens inside the try, so option mistakes are reported here too. BrushUsageError has to
// be caught before std::exception, its base, or usage mistakes would return 1 without the usage
// text.
int runBrushCommand(std::string_view name, std::span<const std::string_view> args) {
    try {
        const BrushOptions options = parse(args);
        return name == "brush-preview" ? preview(options) : stroke(options);
    } catch (const BrushUsageError& error) {
        std::cerr << "quillmoth-cli: " << error.what() << "\n\nusage:\n" << brushCommandsUsage();
        return 2;
    } catch (const std::exception& error) {
        std::cerr << "quillmoth-cli: " << error.what() << '\n';
        return 1;
    }
}

}  // namespace quillmoth::cli
