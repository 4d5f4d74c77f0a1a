/*
 * Checks JSON for text and shape records strictly before handing it to the lenient readers in
 * content_format.cpp. Those readers replace a bad value with a default, so a wrong type or an
 * outsized number has to be caught here, where it refuses the whole record with nullopt. An
 * optional field that is missing or null passes the checks and gets the reader's default. Nothing
 * is kept between calls.
 */
#include "quillmoth/engine/collab/vector_records.hpp"

#include <cmath>
#include <initializer_list>

#include "quillmoth/engine/collab/payload_fields.hpp"
#include "quillmoth/engine/content_format.hpp"
#include "quillmoth/tools/shape_geometry.hpp"

namespace quillmoth::engine::collab {

namespace {

constexpr std::size_t kMaxColorLength = 64;
constexpr std::size_t kMaxShapeTypeLength = 32;

// A missing value fails here, which makes a coordinate tested directly a required one.
// numbersWithinReach looks at `present` first and so lets absent fields through.
bool withinReach(const std::optional<double>& value) {
    return value && std::fabs(*value) <= kFarthestCoordinate;
}

// Every listed field, when present, is a finite number no further out than any document.
bool numbersWithinReach(const nlohmann::json& json, std::initializer_list<const char*> keys) {
    for (const char* key : keys) {
        const Field<double> field = numberField(json, key);
        if (field.present && !withinReach(field.value)) return false;
    }
    return true;
}

// Stricter than the readers, which take the truthiness of a value: there "false" as a string would
// count as true, here it refuses the record.
bool flagsAreBooleans(const nlohmann::json& json, std::initializer_list<const char*> keys) {
    for (const char* key : keys) {
        const auto it = json.find(key);
        if (it != json.end() && !it->is_null() && !it->is_boolean()) return false;
    }
    return true;
}

// The count is checked before the loop, which bounds the work. An entry that is not an object
// refuses the shape, while shapeRecordFromJson would skip it and change the path.
bool anchorsAcceptable(const nlohmann::json& json) {
    const auto anchors = json.find("anchors");
    if (anchors == json.end() || anchors->is_null()) return true;
    if (!anchors->is_array() || anchors->size() > tools::kMaxPathAnchors) return false;
    for (const auto& anchor : *anchors) {
        if (!anchor.is_object() ||
            !numbersWithinReach(anchor, {"x", "y", "inX", "inY", "outX", "outY"})) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::optional<TextRecord> textRecordOf(const nlohmann::json& json) {
    if (!json.is_object()) return std::nullopt;
    const auto content = stringField(json, "content", kMaxTextContentLength);
    const auto x = numberField(json, "x");
    const auto y = numberField(json, "y");
    const auto size = numberField(json, "fontSize");
    const auto color = stringField(json, "color", kMaxColorLength);
    // Content, position and font size are required; the color may be absent but not malformed. A
    // font size of 0 is refused.
    if (!content.value || !withinReach(x.value) || !withinReach(y.value) || !size.value ||
        !(*size.value > 0 && *size.value <= kMaxFontSize) || color.refused() ||
        !flagsAreBooleans(json, {"bold", "italic"})) {
        return std::nullopt;
    }
    const auto font = json.find("userFontId");
    if (font != json.end() && !font->is_null() &&
        (!font->is_string() || font->get_ref<const std::string&>().size() > kMaxIdLength)) {
        return std::nullopt;
    }
    return textRecordFromJson(json);
}

std::optional<ShapeRecord> shapeRecordOf(const nlohmann::json& json) {
    if (!json.is_object()) return std::nullopt;
    const auto type = stringField(json, "type", kMaxShapeTypeLength);
    const auto color = stringField(json, "color", kMaxColorLength);
    const auto lineWidth = numberField(json, "lineWidth");
    const auto corner = numberField(json, "cornerRadius");
    // Only the type is required. A line width of 0 is accepted, and a corner radius is limited by
    // its magnitude, so negative ones pass too.
    if (!type.value || color.refused() || lineWidth.refused() || corner.refused() ||
        !numbersWithinReach(json, {"x1", "y1", "x2", "y2", "rotation"}) ||
        (lineWidth.value && !(*lineWidth.value >= 0 && *lineWidth.value <= kMaxLineWidth)) ||
        (corner.value && std::fabs(*corner.value) > kFarthestCoordinate) ||
        !flagsAreBooleans(json, {"filled", "rounded", "closed"}) || !anchorsAcceptable(json)) {
        return std::nullopt;
    }
    return shapeRecordFromJson(json);
}

}  // namespace quillmoth::engine::collab
