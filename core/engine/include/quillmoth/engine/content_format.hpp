#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quillmoth/brush/json_reader.hpp"
#include "quillmoth/engine/layer.hpp"
#include "quillmoth/raster/surface.hpp"

namespace quillmoth::engine {

using OrderedJson = nlohmann::ordered_json;

// Content nested deeper than this (objects and arrays, the top level counting 1) is not parsed.
inline constexpr std::size_t kMaxContentDepth = brush::kMaxJsonDepth;

// The save thumbnail is this wide; a tall document's thumbnail is at most this high (10 times
// its width), so that neither the pixels nor the JPEG rows grow with the document's aspect.
inline constexpr int kSketchThumbnailWidth = 320;
inline constexpr int kMaxSketchThumbnailHeight = 3200;

// A number as a script engine writes it: whole values without a fraction.
OrderedJson jsonNumber(double value);
// The value when it is a finite number, else the fallback.
double finiteNumberOr(const nlohmann::json& value, double fallback);
// JavaScript truthiness of a JSON value.
bool truthy(const nlohmann::json& value);

OrderedJson referenceJson(const ReferencePlacement& placement);
OrderedJson textRecordJson(const TextRecord& text);
OrderedJson shapeRecordJson(const ShapeRecord& shape);
// A layer's stored members in their order, up to (not including) `data`.
OrderedJson layerMetaJson(const LayerMeta& layer);

ReferencePlacement referenceFromJson(const nlohmann::json& json);
TextRecord textRecordFromJson(const nlohmann::json& json);
ShapeRecord shapeRecordFromJson(const nlohmann::json& json);

// The stored content of a stack: {"__v":1,"layers":[…]}, compact, each layer with its surface as a
// PNG data URL. Throws std::runtime_error "toBlob failed" when a surface cannot be encoded.
std::string serializeLayers(const std::vector<LayerRecord>& layers);

// The parsed content: an object with `__v` the number 1 and `layers` an array; nothing else
// is checked. Nothing when the text is not JSON or nests deeper than kMaxContentDepth.
std::optional<nlohmann::json> parseContent(std::string_view content);

// Bytes of the content as UTF-8 (strings here already hold UTF-8).
std::size_t contentSizeBytes(std::string_view content);

// The save thumbnail: 320 wide, max(1, round(320 × h / w)) high but at most
// kMaxSketchThumbnailHeight, over white, JPEG at 0.6.
std::string sketchThumbnail(raster::ConstSurfaceView composite);
int sketchThumbnailHeight(int width, int height);

}  // namespace quillmoth::engine
