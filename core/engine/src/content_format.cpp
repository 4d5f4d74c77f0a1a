/*
 * Turns layer records into the JSON text a sketch is saved as, and reads such JSON back into
 * records. Writing goes from serializeLayers through layerMetaJson to the writers of the nested
 * records, with each number passing through jsonNumber. On the way back parseContent checks only
 * the outer shell, and the FromJson functions then read single records, putting defaults in place
 * of missing or mistyped members. The thumbnail functions at the end stand apart from this and
 * render a small JPEG preview of a composite.
 */
#include "quillmoth/engine/content_format.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "quillmoth/brush/json_reader.hpp"
#include "quillmoth/raster/data_url.hpp"
#include "quillmoth/raster/image_draw.hpp"

namespace quillmoth::engine {

static_assert(kMaxContentDepth == brush::kMaxJsonDepth, "content is read like any other JSON");

namespace {

// This is 2^53 - 1. Up to here each whole number has its own double, so the cast to a 64-bit
// integer in jsonNumber is exact.
constexpr double kMaxSafeInteger = 9007199254740991.0;

// Only finite numbers are taken: JSON text such as 1e999 reads as infinity, which would be saved
// as null and come back as something else.
double numberOr(const nlohmann::json& json, const char* key, double fallback) {
    const auto it = json.find(key);
    return it != json.end() ? finiteNumberOr(*it, fallback) : fallback;
}

std::string stringOr(const nlohmann::json& json, const char* key, std::string fallback) {
    const auto it = json.find(key);
    return it != json.end() && it->is_string() ? it->get<std::string>() : fallback;
}

}  // namespace

// Nothing is converted from other types: the string "12" gives the fallback, not 12.
double finiteNumberOr(const nlohmann::json& value, double fallback) {
    if (!value.is_number()) return fallback;
    const double number = value.get<double>();
    return std::isfinite(number) ? number : fallback;
}

namespace {

// Keeps "not given" apart from false: missing and null give nullopt, and other values go by
// truthy, so 0 gives false and the string "false" gives true.
std::optional<bool> optionalBool(const nlohmann::json& json, const char* key) {
    const auto it = json.find(key);
    if (it == json.end() || it->is_null()) return std::nullopt;
    return truthy(*it);
}

// Compact output with non-ASCII text left as UTF-8. The replace handler puts U+FFFD in place of
// invalid UTF-8; the default handler would throw, and one bad layer name would then stop the save.
std::string dumpJson(const OrderedJson& json) {
    return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

// Whole numbers become JSON integers, so 3.0 is written as 3 and not as 3.0, the way a script
// engine writes it. 0.5 stays a double, and so does a whole number too large to be exact, such as
// 1e300.
OrderedJson jsonNumber(double value) {
    if (std::isfinite(value) && std::trunc(value) == value && std::fabs(value) <= kMaxSafeInteger) {
        if (value == 0) return 0;  // also -0, which a script engine writes as 0
        return static_cast<std::int64_t>(value);
    }
    if (!std::isfinite(value)) return nullptr;  // as JSON.stringify writes NaN and infinities
    return value;
}

// Follows JavaScript's rules: the empty string, 0, NaN and null are false, while the string "0",
// an empty array and an empty object are true.
bool truthy(const nlohmann::json& value) {
    switch (value.type()) {
        case nlohmann::json::value_t::null:
        case nlohmann::json::value_t::discarded:
            return false;
        case nlohmann::json::value_t::boolean:
            return value.get<bool>();
        case nlohmann::json::value_t::string:
            return !value.get_ref<const std::string&>().empty();
        case nlohmann::json::value_t::number_integer:
        case nlohmann::json::value_t::number_unsigned:
        case nlohmann::json::value_t::number_float: {
            const double v = value.get<double>();
            return v != 0 && !std::isnan(v);
        }
        default:
            return true;
    }
}

OrderedJson referenceJson(const ReferencePlacement& placement) {
    OrderedJson json = OrderedJson::object();
    json["dataUrl"] = placement.dataUrl;
    json["x"] = jsonNumber(placement.x);
    json["y"] = jsonNumber(placement.y);
    json["width"] = jsonNumber(placement.width);
    json["height"] = jsonNumber(placement.height);
    return json;
}

// The font id is left out when unset, while bold and italic are written even when false.
OrderedJson textRecordJson(const TextRecord& text) {
    OrderedJson json = OrderedJson::object();
    json["content"] = text.content;
    json["x"] = jsonNumber(text.x);
    json["y"] = jsonNumber(text.y);
    json["fontSize"] = jsonNumber(text.fontSize);
    json["color"] = text.color;
    if (text.userFontId) json["userFontId"] = *text.userFontId;
    json["bold"] = text.bold;
    json["italic"] = text.italic;
    return json;
}

// Optional members are written only when set, so that shapeRecordFromJson finds them unset again.
// An empty anchor list is still written, as [], and reads back as a list with no anchors, which
// differs from having no list.
OrderedJson shapeRecordJson(const ShapeRecord& shape) {
    OrderedJson json = OrderedJson::object();
    json["type"] = shape.type;
    json["x1"] = jsonNumber(shape.x1);
    json["y1"] = jsonNumber(shape.y1);
    json["x2"] = jsonNumber(shape.x2);
    json["y2"] = jsonNumber(shape.y2);
    json["rotation"] = jsonNumber(shape.rotation);
    json["color"] = shape.color;
    json["lineWidth"] = jsonNumber(shape.lineWidth);
    if (shape.filled) json["filled"] = *shape.filled;
    if (shape.cornerRadius) json["cornerRadius"] = jsonNumber(*shape.cornerRadius);
    if (shape.rounded) json["rounded"] = *shape.rounded;
    if (shape.closed) json["closed"] = *shape.closed;
    if (shape.anchors) {
        OrderedJson anchors = OrderedJson::array();
        for (const auto& a : *shape.anchors) {
            OrderedJson anchor = OrderedJson::object();
            anchor["x"] = jsonNumber(a.x);
            anchor["y"] = jsonNumber(a.y);
            anchor["inX"] = jsonNumber(a.inX);
            anchor["inY"] = jsonNumber(a.inY);
            anchor["outX"] = jsonNumber(a.outX);
            anchor["outY"] = jsonNumber(a.outY);
            anchors.push_back(std::move(anchor));
        }
        json["anchors"] = std::move(anchors);
    }
    return json;
}

// Holds everything about a layer except its pixels; serializeLayers adds those as `data`. The
// object is never empty, which the splicing there relies on.
OrderedJson layerMetaJson(const LayerMeta& layer) {
    OrderedJson json = OrderedJson::object();
    json["id"] = layer.id;
    json["name"] = layer.name;
    json["visible"] = layer.visible;
    json["opacity"] = jsonNumber(layer.opacity);
    json["isBackground"] = layer.isBackground;
    json["isReference"] = layer.isReference;
    if (layer.referenceImage) json["referenceImage"] = referenceJson(*layer.referenceImage);
    json["isText"] = layer.isText;
    if (layer.text) json["text"] = textRecordJson(*layer.text);
    json["isShape"] = layer.isShape;
    if (layer.shape) json["shape"] = shapeRecordJson(*layer.shape);
    return json;
}

// Reads only the data URL and the placement. The last member stays null, so no image is decoded
// here.
ReferencePlacement referenceFromJson(const nlohmann::json& json) {
    if (!json.is_object()) return {};
    return {stringOr(json, "dataUrl", ""), numberOr(json, "x", 0),      numberOr(json, "y", 0),
            numberOr(json, "width", 0),    numberOr(json, "height", 0), nullptr};
}

// Falls back member by member: a font size given as a string keeps the record's own default, and
// the rest is still read. Sizes and positions are not limited here; textRecordOf does that before
// it calls this.
TextRecord textRecordFromJson(const nlohmann::json& json) {
    TextRecord text;
    if (!json.is_object()) return text;
    text.content = stringOr(json, "content", "");
    text.x = numberOr(json, "x", 0);
    text.y = numberOr(json, "y", 0);
    text.fontSize = numberOr(json, "fontSize", text.fontSize);
    text.color = stringOr(json, "color", text.color);
    if (const auto it = json.find("userFontId"); it != json.end() && it->is_string()) {
        text.userFontId = it->get<std::string>();
    }
    text.bold = optionalBool(json, "bold").value_or(false);
    text.italic = optionalBool(json, "italic").value_or(false);
    return text;
}

ShapeRecord shapeRecordFromJson(const nlohmann::json& json) {
    ShapeRecord shape;
    if (!json.is_object()) return shape;
    shape.type = stringOr(json, "type", shape.type);
    shape.x1 = numberOr(json, "x1", 0);
    shape.y1 = numberOr(json, "y1", 0);
    shape.x2 = numberOr(json, "x2", 0);
    shape.y2 = numberOr(json, "y2", 0);
    shape.rotation = numberOr(json, "rotation", 0);
    shape.color = stringOr(json, "color", shape.color);
    shape.lineWidth = numberOr(json, "lineWidth", shape.lineWidth);
    shape.filled = optionalBool(json, "filled");
    if (const auto it = json.find("cornerRadius"); it != json.end() && it->is_number()) {
        shape.cornerRadius = it->get<double>();
    }
    shape.rounded = optionalBool(json, "rounded");
    shape.closed = optionalBool(json, "closed");
    if (const auto it = json.find("anchors"); it != json.end() && it->is_array()) {
        std::vector<ShapeAnchor> anchors;
        for (const auto& a : *it) {
            // Entries that are not objects are dropped, so the list can come out shorter:
            // [{"x":1}, 5] gives one anchor, with x at 1 and its other members at 0.
            if (!a.is_object()) continue;
            anchors.push_back({numberOr(a, "x", 0), numberOr(a, "y", 0), numberOr(a, "inX", 0),
                               numberOr(a, "inY", 0), numberOr(a, "outX", 0),
                               numberOr(a, "outY", 0)});
        }
        shape.anchors = std::move(anchors);
    }
    return shape;
}

// Fails as a whole: one layer that cannot be encoded throws, and no partial text is returned. Each
// record must have a canvas, since the pointer is dereferenced unchecked. With no layers the
// result is {"__v":1,"layers":[]}.
std::string serializeLayers(const std::vector<LayerRecord>& layers) {
    // Written by hand around the members so that the large image strings are appended once,
    // not copied through a JSON tree.
    std::string out = R"({"__v":1,"layers":[)";
    bool first = true;
    for (const auto& layer : layers) {
        std::string data;
        // Whatever the encoder throws becomes the same error as an empty result, so callers have
        // one failure to handle.
        try {
            data = raster::png_data_url(*layer.canvas);
        } catch (const std::exception&) {
            throw std::runtime_error("toBlob failed");
        }
        if (data.empty()) throw std::runtime_error("toBlob failed");
        std::string members = dumpJson(layerMetaJson(layer));
        // For example {"id":"a"} becomes {"id":"a" and the lines below complete it to
        // {"id":"a","data":"..."}. This needs the compact dump, where the brace is the very last
        // character.
        members.pop_back();  // the closing brace; `data` follows
        if (!first) out.push_back(',');
        first = false;
        out += members;
        out += R"(,"data":")";
        out += data;  // base64 needs no escaping
        out += "\"}";
    }
    out += "]}";
    return out;
}

// Returns nullopt for anything but a version 1 object with a `layers` array. The entries of that
// array are not looked at, so callers must still check each one.
std::optional<nlohmann::json> parseContent(std::string_view content) {
    // Form feed and vertical tab are not whitespace in JSON, so they are skipped here and the
    // reader gets the text from the brace on. Text that starts otherwise is turned away without
    // being parsed.
    const auto begin = content.find_first_not_of(" \t\n\r\f\v");
    if (begin == std::string_view::npos || content[begin] != '{') return std::nullopt;
    std::optional<nlohmann::json> read = brush::readJson(content.substr(begin), kMaxContentDepth);
    if (!read || !read->is_object()) return std::nullopt;
    nlohmann::json& parsed = *read;
    const auto version = parsed.find("__v");
    // Compared as a double, so 1 and 1.0 both pass, while the string "1" does not.
    if (version == parsed.end() || !version->is_number() || version->get<double>() != 1) {
        return std::nullopt;
    }
    const auto layers = parsed.find("layers");
    if (layers == parsed.end() || !layers->is_array()) return std::nullopt;
    return read;
}

// Counts bytes, not characters: an é in UTF-8 counts as two.
std::size_t contentSizeBytes(std::string_view content) {
    return content.size();
}

// Keeps the proportions: a 1000 × 500 sketch gets a height of half the thumbnail width. The
// product is taken in doubles, so it cannot overflow an int, and the clamp comes before the cast.
// Very wide sketches still get one row, and very tall ones are squashed to the maximum height.
int sketchThumbnailHeight(int width, int height) {
    if (width <= 0) return 1;
    const double h = std::round(double(kSketchThumbnailWidth) * height / width);
    return static_cast<int>(std::clamp(h, 1.0, double(kMaxSketchThumbnailHeight)));
}

// JPEG has no alpha, so the composite is drawn over opaque white and transparent areas come out
// white. An empty composite gives a plain white thumbnail.
std::string sketchThumbnail(raster::ConstSurfaceView composite) {
    const int height = sketchThumbnailHeight(composite.width(), composite.height());
    raster::Surface thumbnail(kSketchThumbnailWidth, height, raster::Rgba8{255, 255, 255, 255});
    if (!composite.empty()) {
        const raster::Surface scaled =
            raster::resize_image(composite, kSketchThumbnailWidth, height);
        raster::draw_image(thumbnail, scaled, raster::Transform::identity());
    }
    return raster::jpeg_data_url(thumbnail, 0.6);
}

}  // namespace quillmoth::engine
