/*
 * Combines a brush definition with tool values into the settings that the renderer reads.
 * resolveStrokeSettings and resolvePreviewSettings map toolbar size and opacity into the brush's
 * limits, while resolveBrushSettings takes the numbers from a record unmapped. All of them end in
 * the ResolvedBrushSettings constructor, which derives flags, modes and taper once and stores
 * everything as shared const objects. A changed tool value therefore needs a new object.
 */
#include "quillmoth/brush/brush_settings.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "quillmoth/brush/brush_derived.hpp"
#include "quillmoth/brush/hex_color.hpp"

namespace quillmoth::brush {
namespace {

// Turns a percentage limit into a value: 50 percent of 80 is 40. Zero or less means 1, as does any
// result below 1.
double rangeEnd(double percent, double maximum) {
    return percent <= 0 ? 1 : std::max(1.0, percent / 100 * maximum);
}

RenderMode renderModeOf(std::string_view name) {
    if (name == "light-glaze") return RenderMode::light_glaze;
    if (name == "intense-glaze") return RenderMode::intense_glaze;
    if (name == "heavy-glaze") return RenderMode::heavy_glaze;
    if (name == "uniform-blending") return RenderMode::uniform_blending;
    if (name == "intense-blending") return RenderMode::intense_blending;
    return RenderMode::uniform_glaze;
}

TipShape tipOf(std::string_view name) {
    if (name == "square") return TipShape::square;
    if (name == "flat") return TipShape::flat;
    if (name == "image") return TipShape::image;
    return TipShape::round;
}

// An explicit blend mode wins over everything else, then grain texture multiplies. The three
// heavier render modes multiply too, unless luminance blending is on.
raster::BlendMode dabOperator(const BrushDefinition& d, RenderMode mode) {
    if (d.blendMode != "normal") return brushBlendOperator(d.blendMode);
    if (d.texture == "grain") return raster::BlendMode::multiply;
    const bool blending = mode == RenderMode::heavy_glaze || mode == RenderMode::uniform_blending ||
                          mode == RenderMode::intense_blending;
    if (blending && !d.luminanceBlending) return raster::BlendMode::multiply;
    return raster::BlendMode::source_over;
}

// Lengths and strengths become fractions here, but the tip stays a percentage because
// taperTipCurve divides it itself.
TaperSet taperOf(const BrushDefinition& d, bool nonPressure) {
    if (nonPressure) {
        return {d.nonPressureTaperStart / 100, d.nonPressureTaperEnd / 100,
                d.nonPressureTaperSize / 100, d.nonPressureTaperOpacity / 100,
                d.nonPressureTaperTip};
    }
    return {d.pressureTaperStart / 100, d.pressureTaperEnd / 100, d.pressureTaperSize / 100,
            d.pressureTaperOpacity / 100, d.pressureTaperTip};
}

// Leaves out untouched when the key is missing or not a number, so the caller's default survives.
void toolNumber(const OrderedJson& record, const char* key, double& out) {
    const auto it = record.find(key);
    if (it != record.end() && it->is_number()) out = it->get<double>();
}

}  // namespace

raster::BlendMode brushBlendOperator(std::string_view name) {
    if (name == "add") return raster::BlendMode::lighter;
    if (name == "hard-mix") return raster::BlendMode::hard_light;
    if (name == "normal") return raster::BlendMode::source_over;
    // An unknown name falls back to normal painting instead of failing.
    return raster::blend_mode_from_name(name).value_or(raster::BlendMode::source_over);
}

DerivedBrushValues deriveBrushValues(const BrushDefinition& d, const ToolValues& tool) {
    DerivedBrushValues v;
    // A colour that can't be parsed becomes black.
    v.color = parse_hex_color(tool.color).value_or(raster::Rgb8{0, 0, 0});
    v.tip = tipOf(d.tipShape);
    v.renderMode = renderModeOf(d.renderMode);
    v.dabMode = dabOperator(d, v.renderMode);
    v.burntMode = brushBlendOperator(d.burntEdgesBlendMode);
    v.pressureInput = tool.taperInput == "pressure";
    v.textured = d.texture != "smooth";
    v.grainTexture = d.texture == "grain";
    v.movingMode = d.grainMode == "moving";
    v.splatter = d.texture == "splatter" && d.textureAmount > 0;
    v.usesSpeed = d.speedSize != 0 || d.speedOpacity != 0 || d.speedSpacing > 0;
    v.strokeColorJitter = d.strokeColorHueJitter > 0 || d.strokeColorSaturationJitter > 0 ||
                          d.strokeColorLightnessJitter > 0 || d.strokeColorDarknessJitter > 0;
    v.stampColorJitter = d.colorHueJitter > 0 || d.colorSaturationJitter > 0 ||
                         d.colorBrightnessJitter > 0 || d.colorDarknessJitter > 0;
    v.layoutSimpleRound = d.tipShape == "round" && d.stampRows <= 1 && d.stampCount <= 1 &&
                          d.scatter <= 0 && d.rotationJitter <= 0 && d.jitter <= 0;
    // Only "non-pressure" selects the other taper set. An unset input uses the pressure set,
    // although pressureInput is then false.
    v.taper = taperOf(d, tool.taperInput == "non-pressure");
    // A taper needs both a strength and a length; either one alone has no effect.
    v.hasTaper =
        (v.taper.size > 0 || v.taper.opacity > 0) && (v.taper.start > 0 || v.taper.end > 0);
    // Rounds halves up before limiting: 2.5 gives 3 rows and 0 gives 1. The count below has a
    // minimum but no maximum.
    v.rows = static_cast<int>(std::clamp(std::floor(d.stampRows + 0.5), 1.0, 7.0));
    v.count = static_cast<int>(std::max(1.0, std::floor(d.stampCount + 0.5)));
    return v;
}

// derived_ is computed from the two stored objects, so the class has to declare it after
// definition_ and tool_; members are initialised in declaration order.
ResolvedBrushSettings::ResolvedBrushSettings(BrushDefinition definition, ToolValues tool)
    : definition_(std::make_shared<const BrushDefinition>(std::move(definition))),
      tool_(std::make_shared<const ToolValues>(std::move(tool))),
      derived_(
          std::make_shared<const DerivedBrushValues>(deriveBrushValues(*definition_, *tool_))) {}

OrderedJson ResolvedBrushSettings::toJson() const {
    OrderedJson out = brushDefinitionJson(*definition_);
    // Written after the definition, so the tool's values replace any keys of the same name. They
    // are the keys resolveBrushSettings reads back.
    out["size"] = jsonNumber(tool_->size);
    out["hardness"] = jsonNumber(tool_->hardness);
    out["opacity"] = jsonNumber(tool_->opacity);
    out["color"] = tool_->color;
    if (tool_->taperInput) out["taperInput"] = *tool_->taperInput;
    return out;
}

ResolvedBrushSettings resolveBrushSettings(const OrderedJson& record) {
    ToolValues tool;
    if (record.is_object()) {
        toolNumber(record, "size", tool.size);
        toolNumber(record, "hardness", tool.hardness);
        toolNumber(record, "opacity", tool.opacity);
        const auto color = record.find("color");
        if (color != record.end() && color->is_string()) tool.color = color->get<std::string>();
        const auto input = record.find("taperInput");
        if (input != record.end() && input->is_string())
            tool.taperInput = input->get<std::string>();
    }
    // The same record supplies both parts. If it isn't an object, the tool keeps its defaults.
    return {normalizeBrushDefinition(record), std::move(tool)};
}

// Maps the toolbar position linearly onto the brush's own range. With a toolbar of 1 to 80,
// minSize 0 and maxSize 50, the range is 1 to 40, and a size of 40.5 lies halfway and gives 20.5.
double mapToolbarSize(double size, const BrushDefinition& d, double lowest, double toolbarMaximum) {
    const double lo = rangeEnd(d.minSize, toolbarMaximum);
    // Crossed limits collapse to the lower one, so the mapping never runs backwards.
    const double hi = std::max(lo, rangeEnd(d.maxSize, toolbarMaximum));
    // The minimum divisor of 1 covers a toolbar whose ends coincide, and the clamp holds sizes
    // outside the toolbar at its ends.
    const double t = std::clamp((size - lowest) / std::max(1.0, toolbarMaximum - lowest), 0.0, 1.0);
    return lo + t * (hi - lo);
}

double mapToolbarOpacity(double opacity, const BrushDefinition& d, double lowest, double highest) {
    const double lo = rangeEnd(d.minOpacity, highest);
    const double hi = std::max(lo, rangeEnd(d.maxOpacity, highest));
    const double t = std::clamp((opacity - lowest) / std::max(1.0, highest - lowest), 0.0, 1.0);
    // Unlike the size, opacity is rounded to a whole number.
    return std::floor(lo + t * (hi - lo) + 0.5);
}

std::string hexColor(raster::Rgb8 color) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out = "#";
    for (const std::uint8_t c : {color.r, color.g, color.b}) {
        // High digit first: 171 becomes "ab".
        out += kDigits[c >> 4];
        out += kDigits[c & 15];
    }
    return out;
}

ResolvedBrushSettings resolveStrokeSettings(const BrushDefinition& definition, raster::Rgb8 color,
                                            double opacity, double size, double hardness,
                                            double toolbarMaximum,
                                            std::optional<std::string> taperInput) {
    // The trip through JSON lets a definition already in memory pass through the same
    // normalization as a loaded record.
    BrushDefinition d = normalizeBrushDefinition(brushDefinitionJson(definition));
    ToolValues tool;
    tool.color = hexColor(color);
    tool.opacity = mapToolbarOpacity(opacity, d);
    tool.size = mapToolbarSize(size, d, 1, toolbarMaximum);
    // Zero means "use the brush's own hardness". Other values are rounded and held to 1..100, so
    // 0.3 becomes 1 and can't turn into that zero.
    tool.hardness = hardness == 0 ? d.hardness : std::clamp(std::floor(hardness + 0.5), 1.0, 100.0);
    tool.taperInput = std::move(taperInput);
    return {std::move(d), std::move(tool)};
}

ResolvedBrushSettings resolvePreviewSettings(const BrushDefinition& definition,
                                             const std::optional<ToolValues>& given,
                                             double toolbarMaximum) {
    BrushDefinition d = normalizeBrushDefinition(brushDefinitionJson(definition));
    ToolValues tool = given.value_or(ToolValues{});
    // Size and opacity are mapped even when they come from the defaults, whereas hardness is
    // replaced only if no tool was given.
    tool.size = mapToolbarSize(tool.size, d, 1, toolbarMaximum);
    tool.opacity = mapToolbarOpacity(tool.opacity, d);
    if (!given) tool.hardness = d.hardness;
    return {std::move(d), std::move(tool)};
}

BrushDefinition pencilGrainPreset() {
    BrushDefinition d;
    d.tipShape = "round";
    // Zero spacing is one of the conditions chooseMode checks before drawing a continuous line
    // instead of dabs.
    d.spacing = 0;
    d.texture = "grain";
    d.grainMode = "moving";
    d.textureAmount = 100;
    d.renderMode = "uniform-glaze";
    d.pressureSensitivity = true;
    d.pressureOpacitySensitivity = false;
    return d;
}

ResolvedBrushSettings pencilStrokeSettings(raster::Rgb8 color, double size, double hardness) {
    const BrushDefinition d = pencilGrainPreset();
    ToolValues tool;
    tool.color = hexColor(color);
    // Sizes below 1 count as 1, the low end of the mapping.
    tool.size = mapToolbarSize(std::max(1.0, size), d, 1, 80);
    tool.hardness = std::clamp(std::floor(hardness + 0.5), 1.0, 100.0);
    tool.opacity = 100;
    return {d, std::move(tool)};
}

std::optional<ToolStart> toolStartValues(std::string_view tool) {
    static constexpr std::array<std::pair<std::string_view, ToolStart>, 8> kStarts = {{
        {"select", {6, 100, 100}},
        {"pen", {6, 100, 100}},
        {"pencil", {12, 100, 100}},
        {"eraser", {30, 100, 100}},
        {"fill", {6, 100, 100}},
        {"brush", {24, 100, 100}},
        {"text", {32, 100, 100}},
        {"shape", {4, 100, 100}},
    }};
    // Names must match exactly; an unknown tool yields no value, leaving the fallback to the
    // caller.
    for (const auto& [name, start] : kStarts) {
        if (name == tool) return start;
    }
    return std::nullopt;
}

// Any name other than "pencil", known or not, gets the larger maximum.
double toolSizeMaximum(std::string_view tool) {
    return tool == "pencil" ? 50 : 150;
}

}  // namespace quillmoth::brush
