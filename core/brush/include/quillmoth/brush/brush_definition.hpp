#pragma once

#include <array>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "quillmoth/brush/brush_fields.hpp"

namespace quillmoth::brush {

using OrderedJson = nlohmann::ordered_json;

// The stored brush record: every known setting as a typed member, plus every key the record
// carried that this program does not know, kept in arrival order so that a record read,
// normalised and written again loses nothing.
struct BrushDefinition {
#define QM_NUM_MEMBER(name, def, lo, hi) double name = def;
#define QM_FREE_MEMBER(name, def) double name = def;
#define QM_BOOL_MEMBER(name, def) bool name = def;
#define QM_STR_MEMBER(name, def) std::string name = def;
    QM_BRUSH_FIELDS(QM_NUM_MEMBER, QM_FREE_MEMBER, QM_NUM_MEMBER, QM_BOOL_MEMBER, QM_STR_MEMBER)
#undef QM_NUM_MEMBER
#undef QM_FREE_MEMBER
#undef QM_BOOL_MEMBER
#undef QM_STR_MEMBER

    OrderedJson extra = OrderedJson::object();

    friend bool operator==(const BrushDefinition&, const BrushDefinition&) = default;
};

// The blend mode names a brush may use, in their stored order.
inline constexpr std::array<std::string_view, 18> kBrushBlendModes = {
    "normal",      "multiply",  "darken",  "color-burn", "lighten",    "screen",
    "color-dodge", "add",       "overlay", "soft-light", "hard-light", "hard-mix",
    "difference",  "exclusion", "hue",     "saturation", "color",      "luminosity"};

inline constexpr std::array<std::string_view, 6> kRenderModes = {
    "light-glaze", "uniform-glaze",    "intense-glaze",
    "heavy-glaze", "uniform-blending", "intense-blending"};

// Reads any record (a partial one, an older one, or something that is not an object at all)
// into a complete, clamped definition. Never fails; normalising its own output changes nothing.
BrushDefinition normalizeBrushDefinition(const OrderedJson& record);
// As above after dropping the toolbar values (size, hardness, opacity, color, taperInput) a
// record read back from storage may carry.
BrushDefinition normalizeStoredDefinition(const OrderedJson& record);

// The record as stored: known keys in their fixed order, then the unknown keys as they came.
OrderedJson brushDefinitionJson(const BrushDefinition& definition);

// A number as JavaScript writes it: integral values without a fraction.
OrderedJson jsonNumber(double value);

}  // namespace quillmoth::brush
