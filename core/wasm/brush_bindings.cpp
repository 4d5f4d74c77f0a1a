// The brush engine's part of the page's view of the drawing core: brush definitions and their
// resolution, the stamp stroke renderer, its preview, and stamp and grain pictures. Records
// cross as JSON text (the page parses it into its own types); pixels as typed arrays.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "js_pictures.hpp"
#include "quillmoth/brush/brush_images.hpp"
#include "quillmoth/brush/brush_job.hpp"
#include "quillmoth/brush/brush_renderer.hpp"
#include "quillmoth/brush/json_reader.hpp"
#include "quillmoth/raster/codec.hpp"
#include "quillmoth/raster/data_url.hpp"

namespace {

using emscripten::val;
namespace qb = quillmoth::brush;
namespace qr = quillmoth::raster;
using qb::OrderedJson;
using quillmoth::wasm::fromUint8Array;
using quillmoth::wasm::surfaceFrom;
using quillmoth::wasm::throwJsError;
using quillmoth::wasm::toUint8Array;

// Nearly all JSON from the page comes in through here, so bad text ends in a JavaScript error with
// one fixed message. The last line reads the optional unchecked and relies on throwJsError not
// returning. The move is needed because `*json` is not a plain local variable and would otherwise
// be copied.
OrderedJson parse(const std::string& text) {
    std::optional<OrderedJson> json = qb::readJson<OrderedJson>(text);
    if (!json) throwJsError("not valid JSON");
    return std::move(*json);
}

// Copies the whole surface, not a part of it, into {width, height, pixels}. The pixels are
// converted to straight alpha, the form that the browser's ImageData uses.
val imageVal(const qr::Surface& s) {
    val out = val::object();
    out.set("width", s.width());
    out.set("height", s.height());
    out.set("pixels", toUint8Array(qr::read_pixels(s.view(), s.bounds(), qr::AlphaForm::straight)));
    return out;
}

// The functions below that take a definition as text go through this, so the engine works on a
// normalised definition even when the page sends a partial one. Nothing is kept between calls: the
// text is parsed again each time.
qb::BrushDefinition definitionOf(const std::string& json) {
    return qb::normalizeBrushDefinition(parse(json));
}

std::string normalizeDefinition(const std::string& json) {
    return qb::brushDefinitionJson(definitionOf(json)).dump();
}

// A stored record has its own normalising step, which gets the parsed JSON as it is. Passing it
// through definitionOf first would apply the ordinary rules before that step could see the stored
// form.
std::string normalizeStoredDefinition(const std::string& json) {
    return qb::brushDefinitionJson(qb::normalizeStoredDefinition(parse(json))).dump();
}

// Resolving takes the record apart and toJson writes it out again, so the page gets back settings
// that it can hand to the drawing functions below.
std::string resolveSettings(const std::string& json) {
    return qb::resolveBrushSettings(parse(json)).toJson().dump();
}

std::string resolveStrokeSettings(const std::string& definition, int r, int g, int b,
                                  double opacity, double size, double hardness,
                                  double toolbarMaximum, const std::string& taperInput) {
    // Clamping comes before the cast, which would wrap: 300 becomes 255 here, where the cast alone
    // would give 44.
    const auto channel = [](int c) { return static_cast<std::uint8_t>(std::clamp(c, 0, 255)); };
    std::optional<std::string> input;
    // An empty string means that no taper input was given. The page has to pass \"\" and cannot
    // leave the argument out, since embind checks the number of arguments.
    if (!taperInput.empty()) input = taperInput;
    return qb::resolveStrokeSettings(definitionOf(definition), {channel(r), channel(g), channel(b)},
                                     opacity, size, hardness, toolbarMaximum, input)
        .toJson()
        .dump();
}

std::string resolvePreviewSettings(const std::string& definition, const std::string& toolJson,
                                   double toolbarMaximum) {
    std::optional<qb::ToolValues> tool;
    // An empty string means that there is no current tool. Otherwise the text is read as a full
    // settings record, and only the tool values resolved from it are handed on; the definition
    // comes from the first argument alone.
    if (!toolJson.empty()) {
        const OrderedJson t = parse(toolJson);
        const qb::ResolvedBrushSettings given = qb::resolveBrushSettings(t);
        tool = given.tool();
    }
    return qb::resolvePreviewSettings(definitionOf(definition), tool, toolbarMaximum)
        .toJson()
        .dump();
}

// The definition is parsed and normalised for this one number, so a page that maps many sizes
// repeats that work for each of them. The opacity function below does the same.
double mapToolbarSize(double size, const std::string& definition, double lowest,
                      double toolbarMaximum) {
    return qb::mapToolbarSize(size, definitionOf(definition), lowest, toolbarMaximum);
}

double mapToolbarOpacity(double opacity, const std::string& definition, double lowest,
                         double highest) {
    return qb::mapToolbarOpacity(opacity, definitionOf(definition), lowest, highest);
}

// The counterpart of pointFrom. An optional value that is not set is left out instead of written
// as null or 0, so a point keeps the difference between \"not measured\" and \"measured as 0\"
// when it goes to the page and comes back. The keys here and there must stay the same.
OrderedJson pointJson(const qb::StrokePoint& p) {
    OrderedJson out = {{"x", qb::jsonNumber(p.x)},
                       {"y", qb::jsonNumber(p.y)},
                       {"pressure", qb::jsonNumber(p.pressure)}};
    if (p.time) out["time"] = qb::jsonNumber(*p.time);
    if (p.opacityPressure) out["opacityPressure"] = qb::jsonNumber(*p.opacityPressure);
    if (p.tiltMagnitude) out["tiltMagnitude"] = qb::jsonNumber(*p.tiltMagnitude);
    if (p.velocity) out["velocity"] = qb::jsonNumber(*p.velocity);
    out["arcLength"] = qb::jsonNumber(p.arcLength);
    out["strokeProgress"] = qb::jsonNumber(p.strokeProgress);
    return out;
}

qb::StrokePoint pointFrom(const OrderedJson& j) {
    // A missing key and a value of another type are treated alike: null or the text \"0.5\" counts
    // as not given and raises no error.
    const auto num = [&j](const char* key) -> std::optional<double> {
        const auto it = j.find(key);
        if (it == j.end() || !it->is_number()) return std::nullopt;
        return it->get<double>();
    };
    qb::StrokePoint p;
    p.x = num("x").value_or(0);
    p.y = num("y").value_or(0);
    // A point without pressure counts as pressed fully, so a mouse draws at full strength; 0 would
    // mean no pressure at all. The optional fields below get no default and stay unset.
    p.pressure = num("pressure").value_or(1);
    p.time = num("time");
    p.opacityPressure = num("opacityPressure");
    p.tiltMagnitude = num("tiltMagnitude");
    p.velocity = num("velocity");
    p.arcLength = num("arcLength").value_or(0);
    p.strokeProgress = num("strokeProgress").value_or(0);
    return p;
}

std::vector<qb::StrokePoint> pointsFrom(const std::string& json) {
    const OrderedJson list = parse(json);
    if (!list.is_array()) throwJsError("points must be an array");
    std::vector<qb::StrokePoint> points;
    for (const OrderedJson& p : list) {
        // Without this check a number or null in the list would turn into a point at (0, 0) with
        // full pressure, and the stroke would jump to the corner. An empty list is allowed and
        // gives no points.
        if (!p.is_object()) throwJsError("a point must be an object");
        points.push_back(pointFrom(p));
    }
    return points;
}

// The stroke lives on the page, not here. The whole list comes in, the engine adds to it in place,
// and the whole list goes back, so the page must replace its list with the result. The work for
// one point therefore grows with the length of the stroke.
std::string appendPoint(const std::string& pointsJson, const std::string& point,
                        const std::string& definition) {
    std::vector<qb::StrokePoint> points = pointsFrom(pointsJson);
    const OrderedJson p = parse(point);
    if (!p.is_object()) throwJsError("a point must be an object");
    qb::appendBrushPoint(points, pointFrom(p), definitionOf(definition));
    OrderedJson out = OrderedJson::array();
    for (const auto& q : points) out.push_back(pointJson(q));
    return out.dump();
}

// Unlike the records, the result is a plain JavaScript object with four numbers and needs no
// parsing on the page.
val strokeBounds(const std::string& pointsJson, const std::string& settings, double margin) {
    const qb::BrushBounds b = qb::brushStrokeBounds(
        pointsFrom(pointsJson), qb::resolveBrushSettings(parse(settings)), margin);
    val out = val::object();
    out.set("left", b.left);
    out.set("top", b.top);
    out.set("width", b.width);
    out.set("height", b.height);
    return out;
}

// Missing parts are written as null here, while pointJson leaves them out, so the page finds the
// same six keys each time. The pairs are all x and y inside the engine but carry names of their
// own outside: u and v for the grain offset, seedX and seedY for the colour seed.
OrderedJson stateJson(const qb::BrushStrokeState& s) {
    OrderedJson out = {{"segmentEndIndex", s.segmentEndIndex},
                       {"distSinceStamp", qb::jsonNumber(s.distSinceStamp)},
                       {"strokeSeed", s.strokeSeed}};
    out["grainOffset"] = s.grainOffset
                             ? OrderedJson{{"u", s.grainOffset->x}, {"v", s.grainOffset->y}}
                             : OrderedJson(nullptr);
    out["strokeColorSeed"] = s.strokeColorSeed ? OrderedJson{{"seedX", s.strokeColorSeed->x},
                                                             {"seedY", s.strokeColorSeed->y}}
                                               : OrderedJson(nullptr);
    out["lastStamp"] = s.lastStamp ? OrderedJson{{"x", s.lastStamp->x}, {"y", s.lastStamp->y}}
                                   : OrderedJson(nullptr);
    return out;
}

std::string createStrokeState(const std::string& settings, int grainWidth, int grainHeight,
                              double seed) {
    // Only the size of the grain picture is needed for the state, not its pixels. Both sides must
    // be above 0; a 0 in either means that there is no grain.
    const std::optional<qr::PixelRect> grain =
        grainWidth > 0 && grainHeight > 0
            ? std::optional(qr::PixelRect{0, 0, grainWidth, grainHeight})
            : std::nullopt;
    // JavaScript numbers arrive as doubles, which hold any 32-bit seed exactly. The low 32 bits
    // are kept, so 4294967301 (2³² + 5) becomes 5. The seed must be at least 0 and below 2⁶⁴, as
    // the first cast is not defined outside that range.
    const auto s32 = static_cast<std::uint32_t>(static_cast<std::uint64_t>(seed) & 0xffffffffU);
    // Empty settings are a valid request for a state without a brush, passed on as a null pointer.
    // They must be caught before parsing, since \"\" is not JSON.
    if (settings.empty()) return stateJson(qb::createBrushStrokeState(nullptr, grain, s32)).dump();
    const qb::ResolvedBrushSettings resolved = qb::resolveBrushSettings(parse(settings));
    return stateJson(qb::createBrushStrokeState(&resolved, grain, s32)).dump();
}

// One stroke drawn onto a transparent surface with a fixed seed: full render (pointsPerFrame 0)
// or frame by frame. The same code as `quillmoth-cli brush-stroke`.
val renderStrokePng(const std::string& settings, const std::string& pointsJson, int width,
                    int height, double seed, int pointsPerFrame, const val& stamp,
                    const val& grain) {
    try {
        const qb::ResolvedBrushSettings resolved = qb::resolveBrushSettings(parse(settings));
        // The engine's own reader is used here and not pointsFrom. It needs the brush definition,
        // so the settings have to be resolved first.
        const std::vector<qb::StrokePoint> points =
            qb::strokePointsFromJson(parse(pointsJson), resolved.definition());
        // The job holds its own stamp and grain pictures, and either may be absent. The seed is
        // cut to 32 bits as in createStrokeState, so the same number gives the same seed in both.
        qb::BrushStrokeJob job;
        job.width = width;
        job.height = height;
        job.seed = static_cast<std::uint32_t>(static_cast<std::uint64_t>(seed) & 0xffffffffU);
        job.pointsPerFrame = pointsPerFrame;
        job.stamp = surfaceFrom(stamp);
        job.grain = surfaceFrom(grain);
        return toUint8Array(qr::encode_png(qb::renderBrushStrokeJob(resolved, points, job)));
    } catch (const std::exception& e) {
        // Turns a C++ exception into a JavaScript error that carries its message, which would
        // otherwise not reach the page as readable text. No value is returned on this path, so
        // throwJsError must not return.
        throwJsError(e.what());
    }
}

val renderPreview(const std::string& settings, const val& stamp, const val& grain) {
    // The renderer gets plain pointers to these surfaces, so both must stay alive until the call
    // below has finished. A picture that is not given becomes a null pointer.
    const std::optional<qr::Surface> s = surfaceFrom(stamp);
    const std::optional<qr::Surface> g = surfaceFrom(grain);
    // A new renderer for each preview: nothing from an earlier one can affect the result.
    qb::BrushRenderer renderer;
    return imageVal(renderer.renderBrushPreview(qb::resolveBrushSettings(parse(settings)),
                                                {s ? &*s : nullptr, g ? &*g : nullptr}));
}

val erodePaperGrain(const val& image, int left, int top, int width, int height, double amount) {
    std::optional<qr::Surface> s = surfaceFrom(image);
    if (!s) throwJsError("an image is required");
    // The surface is changed in place through its view, and only the given rectangle is passed on.
    // The result is still the whole picture, so the page can replace its image without fitting a
    // part back in.
    qb::erodePaperGrain(s->view(), {left, top, width, height}, amount);
    return imageVal(*s);
}

val proceduralGrain(double textureAmount) {
    return imageVal(qb::makeProceduralGrain(textureAmount));
}

// Runs a picture function and passes a C++ exception on as a JavaScript error with the same
// message. The return type is taken from the call, so one wrapper serves functions that return
// text and those that return a JavaScript value. The lambdas may capture by reference because they
// run before this returns.
template <class F>
auto imageCall(F&& f) -> decltype(f()) {
    try {
        return f();
    } catch (const std::exception& e) {
        throwJsError(e.what());
    }
}

bool isStampImageFile(const std::string& name) {
    return qb::isStampImageFile(name);
}

std::string readStampImage(const std::string& name, const val& bytes) {
    // The bytes are copied out of the typed array inside the wrapper, so an exception from that
    // step is reported in the same way as one from reading the picture.
    return imageCall([&] { return qb::readStampImage(name, fromUint8Array(bytes)); });
}

val loadImage(const std::string& url) {
    return imageCall([&] { return imageVal(qb::loadImage(url)); });
}

std::string rotateStampImage(const std::string& url) {
    return imageCall([&] { return qb::rotateStampImage(url); });
}

std::string makeSeamlessTexture(const std::string& url, const std::string& options) {
    return imageCall([&] {
        const OrderedJson o = parse(options);
        // The freshly made options hold the engine's defaults. Each one is passed as the fallback
        // for its own key, so a missing or mistyped option keeps the default and the numbers need
        // not be repeated here.
        qb::SeamlessOptions s;
        const auto num = [&o](const char* key, double fallback) {
            const auto it = o.find(key);
            return it != o.end() && it->is_number() ? it->get<double>() : fallback;
        };
        // Only true and false count; a 1 sent for a flag is ignored and the default stays.
        const auto flag = [&o](const char* key, bool fallback) {
            const auto it = o.find(key);
            return it != o.end() && it->is_boolean() ? it->get<bool>() : fallback;
        };
        s.scale = num("scale", s.scale);
        s.rotate = num("rotate", s.rotate);
        s.borderOverlap = num("borderOverlap", s.borderOverlap);
        s.maskHardness = num("maskHardness", s.maskHardness);
        s.mirrorOverlap = flag("mirrorOverlap", s.mirrorOverlap);
        s.pyramidBlending = flag("pyramidBlending", s.pyramidBlending);
        return qb::makeSeamlessTexture(url, s);
    });
}

// The creator's import steps: {definition, source, inUse} and {definition, photo, grainImage}.
std::string importStampImage(const std::string& definition, const std::string& name,
                             const std::string& source) {
    return imageCall([&] {
        // The page has read the file already (TIFF decoded by the browser); the name still
        // decides the stamp's orientation.
        if (!qb::isStampImageFile(name))
            throw qb::BrushImageError("Use a PNG, JPG, or TIF stamp image.");
        qb::BrushDefinition d = definitionOf(definition);
        d.tipShape = "image";
        d.shapeRotation = 100;
        // Only a spacing of 0 is replaced; a spacing that the user has already chosen survives the
        // import. The tip shape and the rotation above are overwritten whatever they were.
        if (d.spacing == 0) d.spacing = 120;
        // This must be set before the next line, which is given the definition along with the
        // source to work out the picture in use.
        d.rotateStamp90 = qb::isTiffFileName(name);
        const std::string inUse = qb::stampImageInUse(source, d);
        // The picture itself is thrown away. Loading it here lets an exception end the import
        // before a result is returned, instead of the trouble showing up at the first stroke.
        qb::loadImage(inUse);
        // The definition comes back with the new settings, but neither picture is written into it
        // here; both are returned beside it. Keeping the untouched source lets stampImageInUse
        // work out the used picture again after the definition changes.
        return OrderedJson{
            {"definition", qb::brushDefinitionJson(d)}, {"source", source}, {"inUse", inUse}}
            .dump();
    });
}

// For use after an import: the page passes the source picture and the changed definition and gets
// the matching picture, without reading the file again.
std::string stampImageInUse(const std::string& source, const std::string& definition) {
    return imageCall([&] { return qb::stampImageInUse(source, definitionOf(definition)); });
}

// Returns the complete definition after the change, not just the fields that differ, so the page
// replaces its record with the result. The two grain functions below that return a definition work
// the same way.
std::string removeStampImage(const std::string& definition) {
    return qb::brushDefinitionJson(qb::removeStampImage(definitionOf(definition))).dump();
}

// Takes the original photo and the definition, so the grain picture can be made anew from the
// photo when a grain setting changes, rather than from a picture already processed.
std::string grainImageFor(const std::string& photo, const std::string& definition) {
    return imageCall([&] { return qb::grainImageFor(photo, definitionOf(definition)); });
}

std::string setGrainAutoRepeat(const std::string& definition, bool on) {
    return qb::brushDefinitionJson(qb::setGrainAutoRepeat(definitionOf(definition), on)).dump();
}

std::string removeGrainPhoto(const std::string& definition) {
    return qb::brushDefinitionJson(qb::removeGrainPhoto(definitionOf(definition))).dump();
}

}  // namespace

// These names are what the page calls on the loaded module, so changing one breaks its callers,
// while the C++ names can change freely. The functions sit in an unnamed namespace and are reached
// only through the pointers registered here; a new function stays invisible to the page until it
// gets a line of its own. Registration runs while the module starts, so the page must wait for
// that before its first call.
EMSCRIPTEN_BINDINGS(quillmoth_brush) {
    emscripten::function("brushNormalizeDefinition", &normalizeDefinition);
    emscripten::function("brushNormalizeStoredDefinition", &normalizeStoredDefinition);
    emscripten::function("brushResolveSettings", &resolveSettings);
    emscripten::function("brushResolveStrokeSettings", &resolveStrokeSettings);
    emscripten::function("brushResolvePreviewSettings", &resolvePreviewSettings);
    emscripten::function("brushMapToolbarSize", &mapToolbarSize);
    emscripten::function("brushMapToolbarOpacity", &mapToolbarOpacity);
    emscripten::function("brushAppendPoint", &appendPoint);
    emscripten::function("brushStrokeBounds", &strokeBounds);
    emscripten::function("brushCreateStrokeState", &createStrokeState);
    emscripten::function("brushRenderStrokePng", &renderStrokePng);
    emscripten::function("brushRenderPreview", &renderPreview);
    emscripten::function("brushErodePaperGrain", &erodePaperGrain);
    emscripten::function("brushProceduralGrain", &proceduralGrain);
    emscripten::function("brushIsStampImageFile", &isStampImageFile);
    emscripten::function("brushReadStampImage", &readStampImage);
    emscripten::function("brushLoadImage", &loadImage);
    emscripten::function("brushRotateStampImage", &rotateStampImage);
    emscripten::function("brushMakeSeamlessTexture", &makeSeamlessTexture);
    emscripten::function("brushImportStampImage", &importStampImage);
    emscripten::function("brushStampImageInUse", &stampImageInUse);
    emscripten::function("brushRemoveStampImage", &removeStampImage);
    emscripten::function("brushGrainImageFor", &grainImageFor);
    emscripten::function("brushSetGrainAutoRepeat", &setGrainAutoRepeat);
    emscripten::function("brushRemoveGrainPhoto", &removeGrainPhoto);
}
