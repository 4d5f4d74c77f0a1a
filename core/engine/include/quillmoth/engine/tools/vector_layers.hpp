#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quillmoth/engine/layer.hpp"
#include "quillmoth/engine/sketch_engine.hpp"
#include "quillmoth/raster/text.hpp"
#include "quillmoth/tools/box_geometry.hpp"
#include "quillmoth/tools/shape_geometry.hpp"
#include "quillmoth/tools/text_layout.hpp"

namespace quillmoth::engine {

// The geometry view of a record; it refers to the record's anchors, so the record must outlive it.
tools::ShapeGeometry shapeGeometry(const ShapeRecord& shape);
tools::TextBlock textBlock(const TextRecord& text);

// Draws text and shape layers from their records (the engine's painter for vector layers).
VectorLayerPainter vectorRecordPainter(raster::TextRasterizer& text);

// ---- Shape layers ----
// Adds a layer drawn from the shape at the top of the stack, active and selected, as one
// history step; returns its id (none for an unknown type).
std::optional<std::string> createShapeLayer(SketchEngine& engine, const ShapeRecord& shape);
// Several shape layers in one history step; the last becomes active and selected.
std::vector<std::string> createShapeLayers(SketchEngine& engine,
                                           const std::vector<ShapeRecord>& shapes);
// Merges the members given in `partial` into the layer's shape. Without `recordNow` the first
// change takes the pending base that commitVectorTransform records.
void updateShape(SketchEngine& engine, std::string_view layerId, const nlohmann::json& partial,
                 bool recordNow);
void selectShape(SketchEngine& engine, std::optional<std::string_view> layerId);
std::optional<tools::TransformBox> shapeBounds(const SketchEngine& engine,
                                               std::string_view layerId);
void commitShapeSelection(SketchEngine& engine);
// The topmost shape layer (visible or not) whose hit area holds the point.
std::optional<std::string> hitShapeLayer(const SketchEngine& engine, double x, double y);

// ---- Text layers ----
// A new empty "Text" layer at the rounded point, active and selected; its creation and first
// edit become one history step.
std::string createTextLayer(SketchEngine& engine, double x, double y, bool bold, bool italic);
void updateText(SketchEngine& engine, std::string_view layerId, const nlohmann::json& partial,
                bool recordNow);
void commitTextEdit(SketchEngine& engine, std::string_view layerId, std::string_view content);
void cancelTextEdit(SketchEngine& engine, std::string_view layerId,
                    std::string_view previousContent);
void selectText(SketchEngine& engine, std::optional<std::string_view> layerId);
std::optional<tools::TransformBox> textBounds(SketchEngine& engine, std::string_view layerId);
void commitTextSelection(SketchEngine& engine);
// Redraws every text layer that uses a user font (fonts that arrived late).
void rerasterizeCustomFontText(SketchEngine& engine);
// The font size and position a corner drag of the text's transform box gives.
void resizeTextLayerFromCorner(SketchEngine& engine, std::string_view layerId, double startFontSize,
                               const tools::TextMeasure& startBounds, double newBoxHeight,
                               std::string_view handle);

}  // namespace quillmoth::engine
