#pragma once

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "quillmoth/engine/layer.hpp"
#include "quillmoth/raster/geometry.hpp"
#include "quillmoth/raster/surface.hpp"
#include "quillmoth/tools/shape_geometry.hpp"

namespace quillmoth::engine {

// How the select, shape and text tools behave on a press, as the tool bar sets them.
struct ToolModes {
    std::string selectionMode = "rect";  // "rect" or "lasso"
    std::string shapeType = "rect";
    // The corner radius the user set last; new shapes get it.
    double cornerRadius = 0;
    // The tool bar's bold and italic toggles for new text.
    bool textBold = false;
    bool textItalic = false;
};

// A marquee being dragged out: a rectangle from `start` to `end`, or a lasso through its points
// (the first is the press point).
struct MarqueeDrag {
    raster::Point start;
    raster::Point end;
    bool lasso = false;
    std::vector<raster::Point> lassoPoints;
};

// A shape being dragged out with the shape tool.
struct ShapeCreationDrag {
    raster::Point start;
    raster::Point end;
};

// A press on a shape or text layer with the select tool. It moves the layer only when the layer
// was selected before the press and the pointer went more than 4 pixels from the press point.
struct VectorMoveDrag {
    std::string layerId;
    bool isText = false;
    raster::Point press;
    bool wasSelected = false;
    bool dragging = false;
    // The record's position at the press: the shape's box, or the text's x, y in x1, y1.
    double x1 = 0;
    double y1 = 0;
    double x2 = 0;
    double y2 = 0;
};

// The path the pen-path mode is building: placed anchors, the anchor under the pressed button,
// and where the pointer hovers (document pixels; handles as offsets).
struct PenPathState {
    bool on = false;
    std::vector<tools::PixelAnchor> anchors;
    std::optional<tools::PixelAnchor> placing;
    std::optional<raster::Point> hover;
};

// The drags of the select, text, shape and pen-path tools in progress; the page draws their
// previews from here.
struct PointerToolState {
    std::optional<MarqueeDrag> marqueeDrag;
    std::optional<ShapeCreationDrag> shapeDrag;
    std::optional<VectorMoveDrag> moveDrag;
    PenPathState penPath;
    // The shape layer that was selected when the current press began (the press commits it).
    std::optional<std::string> shapeSelectedAtPress;
};

// The page should open the text editor on this layer, with all of its text selected or the caret
// at the end.
struct TextEditRequest {
    std::string layerId;
    bool selectAll = true;
};

// A copied marquee: its pixels at the size they were lifted at, and its rotation.
struct MarqueeClip {
    std::shared_ptr<const raster::Surface> pixels;
    double rotation = 0;
    int width() const { return pixels ? pixels->width() : 0; }
    int height() const { return pixels ? pixels->height() : 0; }
};

struct TextClip {
    TextRecord text;
    std::string name;
    double opacity = 100;
};

struct ShapeClip {
    ShapeRecord shape;
    std::string name;
    double opacity = 100;
};

// The one clipboard entry, kept while the sketch is open.
using ClipboardEntry = std::variant<MarqueeClip, TextClip, ShapeClip>;

}  // namespace quillmoth::engine
