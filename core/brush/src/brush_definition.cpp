/*
 * Reads brush definitions from JSON records and writes them back. normalizeBrushDefinition works
 * on a copy in four steps: older names are rewritten, fields are read over the defaults, numbers
 * are limited, and keywords are mapped to accepted ones. QM_BRUSH_FIELDS drives reading, limiting
 * and writing alike, expanded with different macros each time, so its argument order (limited
 * number, free number, limited integer, flag, string) matters everywhere. Unknown keys travel in
 * `extra` and are written out after the fields.
 */
#include "quillmoth/brush/brush_definition.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>

namespace quillmoth::brush {
namespace {

// A null counts as absent, so upgrades may fill a key that is there but null.
bool present(const OrderedJson& record, const char* key) {
    const auto it = record.find(key);
    return it != record.end() && !it->is_null();
}

// Halves go up, also below zero: -2.5 becomes -2, where std::round would give -3.
double jsRound(double v) {
    return std::floor(v + 0.5);
}

// A number when the record holds a finite one under the key.
bool readNumber(const OrderedJson& record, const char* key, double& out) {
    const auto it = record.find(key);
    if (it == record.end() || !it->is_number()) return false;
    const double v = it->get<double>();
    // On any failure `out` keeps its value, which is how readFields retains a default.
    if (!std::isfinite(v)) return false;
    out = v;
    return true;
}

// JavaScript truthiness, which older records lean on for their flags.
bool truthy(const OrderedJson& value) {
    if (value.is_boolean()) return value.get<bool>();
    if (value.is_number()) {
        const double v = value.get<double>();
        return v != 0 && !std::isnan(v);
    }
    if (value.is_string()) return !value.get_ref<const std::string&>().empty();
    // Arrays and objects count as true even when empty; of what is left, only null is false.
    return !value.is_null();
}

// A missing or null key keeps the default; any other type is converted by truthy.
void readBool(const OrderedJson& record, const char* key, bool& out) {
    const auto it = record.find(key);
    if (it == record.end() || it->is_null()) return;
    out = truthy(*it);
}

void readString(const OrderedJson& record, const char* key, std::string& out) {
    const auto it = record.find(key);
    if (it != record.end() && it->is_string()) out = it->get<std::string>();
}

template <std::size_t N>
bool oneOf(const std::array<std::string_view, N>& names, std::string_view value) {
    return std::find(names.begin(), names.end(), value) != names.end();
}

// The older field names, rewritten into the current ones before defaults are laid in.
void upgradeOlderFields(OrderedJson& r) {
    double rows = 0;
    // Rows become the count only if no count is given: 3 rows turn into stampCount 3 and stampRows
    // 1.
    if (!present(r, "stampCount") && readNumber(r, "stampRows", rows) && rows > 1) {
        r["stampCount"] = jsonNumber(jsRound(rows));
        r["stampRows"] = 1;
    }
    const auto follow = r.find("followStroke");
    if (follow != r.end() && follow->is_boolean() && !present(r, "shapeRotation")) {
        r["shapeRotation"] = follow->get<bool>() ? 100 : 0;
    }
    if (present(r, "taperStart") || present(r, "taperEnd") || present(r, "taperOpacity")) {
        // Returns a copy, with 0 for a missing or null key, so the inserts made by fill cannot
        // disturb it.
        const auto older = [&r](const char* key) {
            const auto it = r.find(key);
            return it != r.end() && !it->is_null() ? *it : OrderedJson(0);
        };
        const OrderedJson start = older("taperStart");
        const OrderedJson end = older("taperEnd");
        const OrderedJson opacity = older("taperOpacity");
        const auto fill = [&r](const char* key, const OrderedJson& value) {
            if (!present(r, key)) r[key] = value;
        };
        // One old taper feeds both new ones: the lengths go to each, while the old opacity goes
        // only to the pressure taper. Values already present under the new names win.
        fill("pressureTaperStart", start);
        fill("nonPressureTaperStart", start);
        fill("pressureTaperEnd", end);
        fill("nonPressureTaperEnd", end);
        fill("pressureTaperOpacity", opacity);
        fill("pressureTaperSize", 100);
        fill("nonPressureTaperSize", 0);
        fill("nonPressureTaperOpacity", 0);
    }
    if (!present(r, "grainMode") && present(r, "grainTextureMode")) {
        const OrderedJson& mode = r["grainTextureMode"];
        // Other modes pass through unchanged; normalizeKeywords later turns everything but
        // "moving" into "texturized".
        r["grainMode"] = mode.is_string() && mode.get<std::string>() == "static"
                             ? OrderedJson("texturized")
                             : mode;
    }
}

bool isKnownKey(std::string_view key) {
    // The field list expands to the quoted name of every field, so this table follows the list
    // without being edited.
    static constexpr std::string_view kKnown[] = {
#define QM_NAME4(name, a, b, c) #name,
#define QM_NAME2(name, a) #name,
        QM_BRUSH_FIELDS(QM_NAME4, QM_NAME2, QM_NAME4, QM_NAME2, QM_NAME2)
#undef QM_NAME4
#undef QM_NAME2
    };
    return std::find(std::begin(kKnown), std::end(kKnown), key) != std::end(kKnown);
}

BrushDefinition readFields(const OrderedJson& r) {
    BrushDefinition d;
#define QM_READ_NUM(name, def, lo, hi) readNumber(r, #name, d.name);
#define QM_READ_FREE(name, def) readNumber(r, #name, d.name);
#define QM_READ_BOOL(name, def) readBool(r, #name, d.name);
#define QM_READ_STR(name, def) readString(r, #name, d.name);
    QM_BRUSH_FIELDS(QM_READ_NUM, QM_READ_FREE, QM_READ_NUM, QM_READ_BOOL, QM_READ_STR)
#undef QM_READ_NUM
#undef QM_READ_FREE
#undef QM_READ_BOOL
#undef QM_READ_STR
    // The preview flag is on unless a record switches it off explicitly.
    const auto live = r.find("taperLivePreview");
    // Overrides what readBool stored: 0 or an empty string would read as false there, but only a
    // literal false may switch this off.
    d.taperLivePreview = !(live != r.end() && live->is_boolean() && !live->get<bool>());
    for (const auto& [key, value] : r.items()) {
        // Kept untouched so that brushDefinitionJson can write them back.
        if (!isKnownKey(key)) d.extra[key] = value;
    }
    return d;
}

void clampFields(BrushDefinition& d) {
#define QM_CLAMP_NUM(name, def, lo, hi) d.name = std::clamp(d.name, double(lo), double(hi));
// Rounds before limiting, so the result cannot be rounded past a limit.
#define QM_CLAMP_INT(name, def, lo, hi) \
    d.name = std::clamp(jsRound(d.name), double(lo), double(hi));
#define QM_SKIP2(name, def)
    QM_BRUSH_FIELDS(QM_CLAMP_NUM, QM_SKIP2, QM_CLAMP_INT, QM_SKIP2, QM_SKIP2)
#undef QM_CLAMP_NUM
#undef QM_CLAMP_INT
#undef QM_SKIP2
    d.maxSize = std::clamp(d.maxSize, d.minSize, 100.0);
    d.maxOpacity = std::clamp(d.maxOpacity, d.minOpacity, 100.0);
}

void normalizeKeywords(BrushDefinition& d) {
    if (d.tipShape == "custom") d.tipShape = "round";
    if (d.grainMode != "moving") d.grainMode = "texturized";
    // Only exactly 50 is turned into 0; 49 and 51 stay as they are.
    if (d.grainBrightness == 50) d.grainBrightness = 0;
    if (d.grainContrast == 50) d.grainContrast = 0;
    // These three names are replaced before the list is consulted; any other name missing from
    // kRenderModes falls back to "uniform-glaze".
    if (d.renderMode == "glazed") {
        d.renderMode = "light-glaze";
    } else if (d.renderMode == "blended") {
        d.renderMode = "uniform-glaze";
    } else if (d.renderMode == "intense") {
        d.renderMode = "intense-glaze";
    } else if (!oneOf(kRenderModes, d.renderMode)) {
        d.renderMode = "uniform-glaze";
    }
    if (!oneOf(kBrushBlendModes, d.blendMode)) d.blendMode = "normal";
    if (!oneOf(kBrushBlendModes, d.burntEdgesBlendMode)) d.burntEdgesBlendMode = "color-burn";
}

}  // namespace

OrderedJson jsonNumber(double value) {
    // The largest integer up to which doubles hold every whole number exactly. Whole values within
    // it become JSON integers, so 3 is written as 3 and not 3.0; the limit also keeps the cast in
    // range.
    constexpr double kSafe = 9007199254740991.0;
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) <= kSafe) {
        return static_cast<std::int64_t>(value);
    }
    return value;
}

BrushDefinition normalizeBrushDefinition(const OrderedJson& record) {
    // Anything but an object is treated as an empty record and yields the defaults, put through
    // the same steps.
    OrderedJson r = record.is_object() ? record : OrderedJson::object();
    upgradeOlderFields(r);
    BrushDefinition d = readFields(r);
    clampFields(d);
    normalizeKeywords(d);
    return d;
}

BrushDefinition normalizeStoredDefinition(const OrderedJson& record) {
    if (!record.is_object()) return normalizeBrushDefinition(record);
    OrderedJson r = record;
    // Erased before reading, so these keys neither set a field nor end up in `extra`. Erasing by
    // key needs an object, hence the early return above.
    for (const char* key : {"size", "hardness", "opacity", "color", "taperInput"}) r.erase(key);
    return normalizeBrushDefinition(r);
}

OrderedJson brushDefinitionJson(const BrushDefinition& d) {
    OrderedJson out = OrderedJson::object();
#define QM_WRITE_NUM4(name, def, lo, hi) out[#name] = jsonNumber(d.name);
#define QM_WRITE_NUM2(name, def) out[#name] = jsonNumber(d.name);
#define QM_WRITE_PLAIN(name, def) out[#name] = d.name;
    QM_BRUSH_FIELDS(QM_WRITE_NUM4, QM_WRITE_NUM2, QM_WRITE_NUM4, QM_WRITE_PLAIN, QM_WRITE_PLAIN)
#undef QM_WRITE_NUM4
#undef QM_WRITE_NUM2
#undef QM_WRITE_PLAIN
    for (const auto& [key, value] : d.extra.items()) out[key] = value;
    return out;
}

}  // namespace quillmoth::brush
