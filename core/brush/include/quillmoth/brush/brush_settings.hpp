#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "quillmoth/brush/brush_definition.hpp"
#include "quillmoth/raster/pixel.hpp"

namespace quillmoth::brush {

// The toolbar values a stroke is drawn with; they ride along with the definition.
struct ToolValues {
    double size = 16;
    double hardness = 100;
    double opacity = 100;
    std::string color = "#111111";
    // "pressure" for a pen, "non-pressure" otherwise; absent for a live peer's stroke.
    std::optional<std::string> taperInput;

    friend bool operator==(const ToolValues&, const ToolValues&) = default;
};

struct DerivedBrushValues;

// A normalised definition with the toolbar values laid over it: what one stroke is drawn with.
// Immutable once made; the values the renderer derives from it are computed once, when it is
// made, and shared by every copy of the handle.
class ResolvedBrushSettings {
  public:
    ResolvedBrushSettings(BrushDefinition definition, ToolValues tool);

    const BrushDefinition& definition() const { return *definition_; }
    const ToolValues& tool() const { return *tool_; }
    const DerivedBrushValues& derived() const { return *derived_; }

    // The resolved record as the page sees it: the definition's keys, then the tool values.
    OrderedJson toJson() const;

  private:
    std::shared_ptr<const BrushDefinition> definition_;
    std::shared_ptr<const ToolValues> tool_;
    std::shared_ptr<const DerivedBrushValues> derived_;
};

// Defaults for the definition and the tool values, then the record over them: the five tool
// values as they come, the rest normalised.
ResolvedBrushSettings resolveBrushSettings(const OrderedJson& record);

// What a brush stroke is drawn with, from the definition and the toolbar's colour, opacity
// (percent), size, hardness and slider maximum.
ResolvedBrushSettings resolveStrokeSettings(const BrushDefinition& definition, raster::Rgb8 color,
                                            double opacity, double size, double hardness,
                                            double toolbarMaximum = 150,
                                            std::optional<std::string> taperInput = {});

// The brush creator's preview settings; the tool hardness, when given, wins over the
// definition's.
ResolvedBrushSettings resolvePreviewSettings(const BrushDefinition& definition,
                                             const std::optional<ToolValues>& tool = {},
                                             double toolbarMaximum = 80);

// The toolbar slider mapped into the brush's own size and opacity ranges.
double mapToolbarSize(double size, const BrushDefinition& definition, double lowest = 1,
                      double toolbarMaximum = 150);
double mapToolbarOpacity(double opacity, const BrushDefinition& definition, double lowest = 1,
                         double highest = 100);

// "#rrggbb" in lower case.
std::string hexColor(raster::Rgb8 color);

// The definition the pencil tool draws with, and the settings for one pencil stroke.
BrushDefinition pencilGrainPreset();
ResolvedBrushSettings pencilStrokeSettings(raster::Rgb8 color, double size, double hardness);

// The editor's tools and the toolbar values each starts with.
struct ToolStart {
    double size;
    double opacity;
    double hardness;
};
std::optional<ToolStart> toolStartValues(std::string_view tool);
// The largest toolbar size of a tool (the smallest is 1).
double toolSizeMaximum(std::string_view tool);

}  // namespace quillmoth::brush
