#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "quillmoth/brush/layer_compositor.hpp"
#include "quillmoth/raster/surface.hpp"
#include "quillmoth/tools/shape_geometry.hpp"

namespace quillmoth::engine {

// Where a reference image is drawn: the imported file as a data URL and the rectangle in document
// pixels that it fills. `picture` is the decoded image, shared by every record (the layer's,
// history's) that may still draw it, so it is freed when the last of them goes; it is not part of
// the stored record and not compared.
struct ReferencePlacement {
    std::string dataUrl;
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    std::shared_ptr<const raster::Surface> picture;
    friend bool operator==(const ReferencePlacement& a, const ReferencePlacement& b) {
        return a.dataUrl == b.dataUrl && a.x == b.x && a.y == b.y && a.width == b.width &&
               a.height == b.height;
    }
};

// The record a text layer is drawn from.
struct TextRecord {
    std::string content;
    double x = 0;
    double y = 0;
    double fontSize = 32;
    std::string color = "rgb(17,17,17)";
    std::optional<std::string> userFontId;
    bool bold = false;
    bool italic = false;
    friend bool operator==(const TextRecord&, const TextRecord&) = default;
};

// One anchor of a path shape; every value is a fraction of the shape's box.
using ShapeAnchor = tools::FractionAnchor;

// The record a shape layer is drawn from.
struct ShapeRecord {
    std::string type = "rect";
    double x1 = 0;
    double y1 = 0;
    double x2 = 0;
    double y2 = 0;
    double rotation = 0;
    std::string color = "rgb(17,17,17)";
    double lineWidth = 4;
    std::optional<bool> filled;
    std::optional<double> cornerRadius;
    std::optional<bool> rounded;
    std::optional<bool> closed;
    std::optional<std::vector<ShapeAnchor>> anchors;
    friend bool operator==(const ShapeRecord&, const ShapeRecord&) = default;
};

// A layer without its pixels, texture and thumbnail: what history entries and caches keep.
struct LayerMeta {
    std::string id;
    std::string name;
    bool visible = true;
    // Percent; local edits keep it within 1..100, values from outside are kept as they come.
    double opacity = 100;
    bool isBackground = false;
    bool isReference = false;
    std::optional<ReferencePlacement> referenceImage;
    bool isText = false;
    std::optional<TextRecord> text;
    bool isShape = false;
    std::optional<ShapeRecord> shape;
    friend bool operator==(const LayerMeta&, const LayerMeta&) = default;
};

// Strokes, fills and liquify may draw on it.
inline bool isDrawable(const LayerMeta& layer) {
    return !layer.isText && !layer.isShape && !layer.isReference;
}
// Its pixels are always redrawn from its record.
inline bool isVector(const LayerMeta& layer) {
    return layer.isText || layer.isShape;
}

// A layer of the stack: its description plus the surface and texture it owns. The surface is
// shared so that history captures can keep a removed or replaced layer's pixels alive without
// copying them.
struct LayerRecord : LayerMeta {
    std::shared_ptr<raster::Surface> canvas;
    brush::LayerTexture handle;
    std::string thumbnailUrl;
    // Grows whenever the record's fields, pixels or thumbnail change, so that a view can tell a
    // changed record from an unchanged one.
    std::uint64_t revision = 0;

    const LayerMeta& meta() const { return *this; }
};

}  // namespace quillmoth::engine
