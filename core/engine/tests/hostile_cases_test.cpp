// The table of hostile contents and sizes (hostile_cases.json), run natively. The same table runs
// through core.wasm in core/wasm/tests/hostile_cases.test.mjs; both must reach the stated result.
#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "quillmoth/brush/brush_job.hpp"
#include "quillmoth/brush/brush_renderer.hpp"
#include "quillmoth/brush/json_reader.hpp"
#include "quillmoth/engine/content_format.hpp"
#include "quillmoth/engine/replay.hpp"
#include "quillmoth/raster/data_url.hpp"
#ifdef QM_HOSTILE_NATIVE_TEXT
#include "quillmoth/raster/native_text.hpp"
#endif

namespace quillmoth::engine {
namespace {

using Json = nlohmann::json;

// A missing table file leaves the text empty, and parsing empty text throws, so the test fails
// instead of running no cases.
Json loadTable() {
    std::ifstream in(QM_ENGINE_TEST_DIR "/hostile_cases.json");
    std::stringstream text;
    text << in.rdbuf();
    return Json::parse(text.str());
}

// Appends the value with its most significant byte first, as PNG wants its integers: 0x01020304
// becomes 01 02 03 04.
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// Writes one PNG chunk. The length field counts the data alone, while the CRC covers type and data
// but not the length, so start is taken after the length is written. A damaged chunk keeps its
// layout and differs from a good one in a single checksum bit.
void putChunk(std::vector<std::uint8_t>& out, const char* type,
              const std::vector<std::uint8_t>& data, bool damaged) {
    put32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = out.size();
    // The type must have at least four characters; the string's closing zero is not copied.
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    std::uint32_t crc = static_cast<std::uint32_t>(
        crc32(0, out.data() + start, static_cast<uInt>(out.size() - start)));
    if (damaged) crc ^= 1;
    put32(out, crc);
}

// A PNG of zero samples: the image data of a huge picture compresses to almost nothing.
std::string pngDataUrl(std::uint32_t w, std::uint32_t h, int depth, int color,
                       const std::string& damage) {
    // PNG colour type to samples per pixel: grey 1, RGB 3, palette 1, grey with alpha 2, RGBA 4.
    // Any other colour type makes at() throw.
    const std::map<int, int> samples{{0, 1}, {2, 3}, {3, 1}, {4, 2}, {6, 4}};
    const std::size_t bits = static_cast<std::size_t>(depth) * samples.at(color);
    // Each row is one filter byte plus its bits rounded up to whole bytes. Ten pixels of 1-bit
    // grey need 10 bits, so 2 bytes, and the row takes 3.
    const std::vector<std::uint8_t> raw(std::size_t{h} * (1 + (w * bits + 7) / 8), 0);
    uLongf size = compressBound(raw.size());
    std::vector<std::uint8_t> idat(size);
    // zlib uses size both ways: the buffer's capacity goes in and the compressed length comes out,
    // so idat is cut to it afterwards.
    EXPECT_EQ(compress2(idat.data(), &size, raw.data(), raw.size(), 9), Z_OK);
    idat.resize(size);
    // A zlib stream ends with its Adler-32 checksum, so this flips a bit of that sum only. The
    // chunk CRC is computed later over the changed bytes and still matches, which leaves the
    // damage visible to the inflater alone.
    if (damage == "adler") idat.back() ^= 1;
    std::vector<std::uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<std::uint8_t> header;
    put32(header, w);
    put32(header, h);
    // The three closing zeros are the compression method, the filter method and no interlacing.
    header.insert(header.end(),
                  {static_cast<std::uint8_t>(depth), static_cast<std::uint8_t>(color), 0, 0, 0});
    putChunk(png, "IHDR", header, false);
    // The samples are all zero, so each pixel points at palette entry 0 and a single red entry is
    // enough.
    if (color == 3) putChunk(png, "PLTE", {255, 0, 0}, false);
    putChunk(png, "IDAT", idat, damage == "crc");
    putChunk(png, "IEND", {}, false);
    return "data:image/png;base64," + raster::base64_encode(png);
}

// Empty parts between separators are kept, but a trailing separator adds none: "a::b:" gives "a",
// "" and "b".
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::stringstream in(text);
    for (std::string part; std::getline(in, part, separator);) parts.push_back(part);
    return parts;
}

// The K-th id a fresh engine with seed 1 makes.
std::string newId(int k) {
    // A session starts with one layer at index 0, so after k additions index k is the newest, and
    // k = 0 gives the id of the starting layer.
    ReplaySession session(1, 1, 1);
    for (int i = 0; i < k; ++i) session.runLine(R"({"op":"addLayer"})", 1);
    return session.engine().layers()[static_cast<std::size_t>(k)].id;
}

// Turns one token, a generator's name and its arguments parted by colons, into the text it stands
// for: "nest:3" gives [[[]]] and "repeat:3:ab" gives ababab. An argument can hold neither a colon,
// which split cuts at, nor a closing brace, which ends the token in expand.
std::string generate(const std::string& token) {
    const auto parts = split(token, ':');
    if (parts[0] == "nest") {
        const std::size_t n = std::stoul(parts[1]);
        return std::string(n, '[') + std::string(n, ']');
    }
    if (parts[0] == "png") {
        return pngDataUrl(static_cast<std::uint32_t>(std::stoul(parts[1])),
                          static_cast<std::uint32_t>(std::stoul(parts[2])), std::stoi(parts[3]),
                          std::stoi(parts[4]), parts[5]);
    }
    if (parts[0] == "newId") return newId(std::stoi(parts[1]));
    if (parts[0] == "repeat") {
        std::string out;
        for (std::size_t i = std::stoul(parts[1]); i > 0; --i) out += parts[2];
        return out;
    }
    if (parts[0] == "layers") {
        // gifAsTiff: a GIF picture in a data URL that calls it TIFF.
        const std::string data =
            parts.size() > 2 && parts[2] == "gifAsTiff"
                ? R"(,"data":"data:image/tiff;base64,R0lGODlhAQABAIAAAAAAAP///ywAAAAAAQABAAACAUwAOw==")"
                : "";
        std::string out;
        // Gives the items without the brackets around them, so the table's own text must supply
        // those: "layers:2" becomes {"id":"l0"},{"id":"l1"}.
        for (std::size_t i = 0; i < std::stoul(parts[1]); ++i) {
            out += std::string(i > 0 ? "," : "") + R"({"id":"l)" + std::to_string(i) + '"' + data +
                   "}";
        }
        return out;
    }
    if (parts[0] == "anchors") {
        // The value stays text and is not parsed here, so a number too large for a double reaches
        // the engine's reader just as the table spells it. It must carry no sign of its own, since
        // some fields put a minus before it.
        const std::string v = parts[2];
        std::string out;
        for (std::size_t i = 0; i < std::stoul(parts[1]); ++i) {
            out += std::string(i > 0 ? "," : "") + R"({"x":)" + v + R"(,"y":-)" + v + R"(,"inX":)" +
                   v + R"(,"inY":)" + v + R"(,"outX":-)" + v + R"(,"outY":)" + v + "}";
        }
        return out;
    }
    if (parts[0] == "zigzag") {
        const double v = std::stod(parts[2]);
        const double x = std::stod(parts[3]);
        const double y = std::stod(parts[4]);
        std::string out;
        for (std::size_t i = 0; i < std::stoul(parts[1]); ++i) {
            // Even points lie v beyond (x, y) on both axes and odd points v before it.
            // "zigzag:2:5:10:20" gives (15, 25) and then (5, 15).
            const double side = i % 2 == 0 ? v : -v;
            out += std::string(i > 0 ? "," : "") + Json{{"x", x + side}, {"y", y + side}}.dump();
        }
        return out;
    }
    // Marks the test as failed but lets it go on, with empty text in the token's place.
    ADD_FAILURE() << "unknown generator " << token;
    return {};
}

// Replaces each ${token} with its generated text: "a${repeat:2:x}b" becomes "axxb". The search
// goes on behind the token in the source text, so generated text is not expanded again.
std::string expand(const std::string& text) {
    std::string out;
    std::size_t at = 0;
    for (;;) {
        const std::size_t open = text.find("${", at);
        if (open == std::string::npos) break;
        const std::size_t close = text.find('}', open);
        out += text.substr(at, open - at);
        out += generate(text.substr(open + 2, close - open - 2));
        at = close + 1;
    }
    return out + text.substr(at);
}

// Walks arrays and objects to the end and expands string values only; object keys and numbers stay
// as they are. An expanded value is still a string, even when its text looks like JSON.
Json expandAll(const Json& value) {
    if (value.is_string()) return expand(value.get<std::string>());
    if (value.is_array() || value.is_object()) {
        Json copy = value;
        for (auto& item : copy) item = expandAll(item);
        return copy;
    }
    return value;
}

// Whether any pixel of a surface holds ink.
bool inked(const raster::Surface& surface) {
    for (int y = 0; y < surface.height(); ++y) {
        const std::uint8_t* row = surface.view().row(y);
        for (int x = 0; x < surface.width(); ++x) {
            // The fourth byte of a pixel is its alpha, so a transparent pixel counts as empty
            // whatever its colour bytes hold.
            if (row[4 * x + 3] != 0) return true;
        }
    }
    return false;
}

// A brush stroke job as the command-line renderer and the page's brush binding run it:
// {"inked": bool} or {"error": message}.
Json brushStroke(const Json& job, int width, int height) {
    try {
        const auto settings =
            brush::readJson<brush::OrderedJson>(expand(job.at("settings").get<std::string>()));
        const auto points =
            brush::readJson<brush::OrderedJson>(expand(job.at("points").get<std::string>()));
        // Text that does not parse comes back as an empty result and gets this fixed message,
        // while an exception from resolving or drawing is reported with its own.
        if (!settings || !points) return {{"error", "not valid JSON"}};
        const brush::ResolvedBrushSettings resolved = brush::resolveBrushSettings(*settings);
        brush::BrushStrokeJob run;
        run.width = width;
        run.height = height;
        run.pointsPerFrame = job.value("frames", 0);
        const auto drawn = brush::renderBrushStrokeJob(
            resolved, brush::strokePointsFromJson(*points, resolved.definition()), run);
        return {{"inked", inked(drawn)}};
    } catch (const std::exception& error) {
        return {{"error", error.what()}};
    }
}

// The brush creator's preview of a definition: {"inked": bool} or {"error": message}.
Json brushPreview(const std::string& settingsText) {
    const auto settings = brush::readJson<brush::OrderedJson>(expand(settingsText));
    if (!settings) return {{"error", "not valid JSON"}};
    brush::BrushRenderer renderer;
    return {{"inked", inked(renderer.renderBrushPreview(brush::resolveBrushSettings(*settings)))}};
}

// A script's result; text layers draw through the native text port where it is built.
ReplayResult replayCase(const std::string& script, int width, int height) {
#ifdef QM_HOSTILE_NATIVE_TEXT
    // Declared before the session, which takes a pointer to it, so that it is destroyed after the
    // session.
    raster::NativeTextRasterizer text(raster::NativeTextRasterizer::bundled_font_directory());
    ReplaySession session(width, height, 1, &text);
#else
    ReplaySession session(width, height);
#endif
    session.run(script);
    return {session.compositePng(), session.engine().serializeDocument(), session.report()};
}

std::string thumbnailSize(int width, int height) {
    ReplaySession session(width, height);
    const auto url = sketchThumbnail(session.engine().compositeCanvas());
    const auto jpeg = raster::decode_data_url(url);
    if (!jpeg) return "not decodable";
    // Compact JSON such as [320,240], because runCase compares it as text with the dump of the
    // expected value.
    return Json::array({jpeg->width(), jpeg->height()}).dump();
}

// The lines of a case's script: a list of operations, or one text of JSON lines (for lines no
// JSON value of the table can spell, such as nesting beyond what the reader takes).
std::string scriptOf(const Json& test) {
    if (test.at("script").is_string()) return expand(test.at("script").get<std::string>());
    std::string script;
    // dump() without indentation escapes line breaks inside strings, so each operation stays on
    // one line of the script.
    for (const auto& line : expandAll(test.at("script"))) script += line.dump() + "\n";
    return script;
}

// Picks the kind of case by the keys present: thumbnail, brush stroke and brush preview cases
// return early and need no script. The rest replay a script and check only the results the table
// names.
void runCase(const Json& test) {
    const int width = test.at("width").get<int>();
    const int height = test.at("height").get<int>();
    // Expected values may hold generator tokens too, for example an id that newId works out.
    const Json expect = expandAll(test.at("expect"));
    if (expect.contains("thumbnail")) {
        EXPECT_EQ(thumbnailSize(width, height), expect.at("thumbnail").dump());
        return;
    }
    if (test.contains("brushStroke")) {
        EXPECT_EQ(brushStroke(test.at("brushStroke"), width, height), expect);
        return;
    }
    if (test.contains("brushPreview")) {
        EXPECT_EQ(brushPreview(test.at("brushPreview").get<std::string>()), expect);
        return;
    }
    const std::string script = scriptOf(test);
    ReplayResult result;
    try {
        result = replayCase(script, width, height);
    } catch (const std::exception& error) {
        // When the table expects no error, the default text differs from the message, so the check
        // fails and shows what was thrown.
        EXPECT_EQ(expect.value("error", std::string("no error")), error.what());
        return;
    }
    // The message is built only when the check fails, so at("error") is not reached for cases
    // without that key. A failure leaves runCase, and the caller goes on with the next case.
    ASSERT_FALSE(expect.contains("error")) << "expected " << expect.at("error");
    const Json report = Json::parse(result.report);
    std::vector<std::string> ids;
    for (const auto& layer : report.at("layers")) ids.push_back(layer.at("id"));
    if (expect.contains("ids")) {
        EXPECT_EQ(Json(ids), expect.at("ids"));
    }
    if (expect.contains("layerCount")) {
        EXPECT_EQ(Json(ids.size()), expect.at("layerCount"));
    }
    if (expect.contains("active")) {
        EXPECT_EQ(report.at("activeLayerId"), expect.at("active"));
    }
    if (expect.value("roundTrip", false)) {
        // JSON cannot spell NaN or infinity, and nlohmann's dump writes null for them, so a null
        // in the saved document points to a number that was lost.
        EXPECT_EQ(result.content.find("null"), std::string::npos);
        const Json load = {{"op", "loadDocument"}, {"content", result.content}};
        // Loading the saved text into a new session and saving again must give the same text, byte
        // for byte.
        EXPECT_EQ(replay(load.dump() + "\n", width, height).content, result.content);
    }
}

// The process's peak resident memory since the last reset, in MiB (Linux); 0 where unknown.
void resetPeakMemory() {
    // Writing 5 sets the kernel's peak mark back to the current resident size. The temporary
    // stream is flushed and closed at the end of the statement; where the file cannot be opened,
    // the write does nothing.
    std::ofstream("/proc/self/clear_refs") << "5";
}
double peakMemoryMiB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        // The kernel gives this line in kB. stod skips the leading blanks and stops at the unit,
        // so 20480 kB becomes 20.
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024;
    }
    return 0;
}

TEST(HostileCases, EveryCaseEndsInItsSafeResult) {
    const Json table = loadTable();
    // Without this check an empty table would pass with nothing tested.
    ASSERT_FALSE(table.at("cases").empty());
    for (const auto& test : table.at("cases")) {
        SCOPED_TRACE(test.at("name").get<std::string>());
        // A case's own bounds replace the table's as a whole; the two are not merged.
        const Json bounds = test.value("bounds", table.at("bounds"));
        // Reset for each case, so that the peak of a heavy case is not counted against the next
        // one.
        resetPeakMemory();
        runCase(test);
        EXPECT_LE(peakMemoryMiB(), bounds.at("megabytes").get<double>()) << "MiB at the peak";
    }
}

}  // namespace
}  // namespace quillmoth::engine
