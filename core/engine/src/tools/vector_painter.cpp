// Draws text and shape layers from their records.
#include "quillmoth/engine/tools/vector_layers.hpp"
#include "quillmoth/raster/canvas.hpp"
#include "quillmoth/tools/css_color.hpp"

namespace quillmoth::engine {

namespace {

// Records from outside may hold any colour text; one that cannot be read draws black.
raster::Rgb8 recordColor(const std::string& color) {
    return tools::parse_css_rgb(color).value_or(raster::Rgb8{0, 0, 0});
}

}  // namespace

// Both the painter and hitShapeLayer use this conversion, so a shape is hit by the same geometry
// it is drawn with. Flags missing from the record count as false, and missing anchors leave the
// default list.
tools::ShapeGeometry shapeGeometry(const ShapeRecord& shape) {
    tools::ShapeGeometry g;
    g.type = shape.type;
    g.x1 = shape.x1;
    g.y1 = shape.y1;
    g.x2 = shape.x2;
    g.y2 = shape.y2;
    g.rotation = shape.rotation;
    g.lineWidth = shape.lineWidth;
    g.cornerRadius = shape.cornerRadius;
    g.rounded = shape.rounded.value_or(false);
    g.filled = shape.filled.value_or(false);
    g.closed = shape.closed.value_or(false);
    if (shape.anchors) g.anchors = *shape.anchors;
    return g;
}

// Shared by drawing, measuring and resizing, which keeps bounds and pixels in agreement. The
// colour is not part of the block, since it does not affect layout; the painter passes it
// separately.
tools::TextBlock textBlock(const TextRecord& text) {
    tools::TextBlock block;
    block.content = text.content;
    block.x = text.x;
    block.y = text.y;
    block.fontSize = text.fontSize;
    if (text.userFontId) block.userFontId = *text.userFontId;
    block.bold = text.bold;
    block.italic = text.italic;
    return block;
}

VectorLayerPainter vectorRecordPainter(raster::TextRasterizer& text) {
    // The rasterizer is captured by reference and must outlive the returned painter. A layer with
    // neither a shape nor a text record draws nothing.
    return [&text](const LayerMeta& layer, raster::SurfaceView surface) {
        raster::Canvas canvas(surface);
        if (layer.isShape && layer.shape) {
            tools::drawShape(canvas, shapeGeometry(*layer.shape), recordColor(layer.shape->color));
        } else if (layer.isText && layer.text) {
            tools::drawText(canvas, text, textBlock(*layer.text), recordColor(layer.text->color));
        }
    };
}

}  // namespace quillmoth::engine
