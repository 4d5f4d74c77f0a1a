// Copy, paste and duplicate of the floating marquee and of selected text and shape layers.
#include "quillmoth/engine/tools/clipboard.hpp"

#include <algorithm>
#include <cmath>
#include <variant>

#include "../engine_internals.hpp"
#include "quillmoth/engine/sketch_engine.hpp"
#include "quillmoth/engine/tools/selection.hpp"

namespace quillmoth::engine {

namespace {

// Shift of a duplicate to the right and down, so it does not cover its source exactly.
constexpr double kDuplicateOffset = 16;

void notifySelection(const SketchEngine& engine) {
    EngineInternals::notify(engine, EngineEvent::selectionChanged);
}

// Floats the clip over the active layer, centred on the given point. Nothing happens unless that
// layer is drawable and has a canvas.
void pasteMarquee(SketchEngine& engine, const MarqueeClip& clip, double x, double y) {
    const LayerRecord* active = engine.activeLayer();
    if (active == nullptr || !isDrawable(*active) || !active->canvas) return;
    if (clip.width() < 1 || clip.height() < 1 || !std::isfinite(x) || !std::isfinite(y)) return;
    // The id is copied and the layer looked up again after the commit, so nothing depends on a
    // record pointer from before it.
    const std::string layerId = active->id;
    if (engine.marquee()) commitMarquee(engine);
    const LayerRecord& layer = *engine.findLayer(layerId);
    const double w = clip.width();
    const double h = clip.height();
    FloatingMarquee m;
    // Centres the clip and then keeps it on the canvas. On a width of 1000, a clip 200 wide pasted
    // at x 950 would start at 850 and is moved to 800. A clip wider than the canvas gets a
    // negative start, with its right edge on the canvas edge.
    m.x1 = std::min(engine.width() - w, std::max(0.0, x - w / 2));
    m.y1 = std::min(engine.height() - h, std::max(0.0, y - h / 2));
    m.x2 = m.x1 + w;
    m.y2 = m.y1 + h;
    m.rotation = clip.rotation;
    m.layerId = layerId;
    // The layer as it is now is both what the marquee floats over and what it is recorded against.
    auto current =
        std::make_shared<const raster::Surface>(raster::Surface::copy_of(layer.canvas->view()));
    // Both fields share one copy of the layer, taken after the earlier marquee was committed, so
    // its pixels are included.
    m.layerBackground = current;
    m.historyBase = std::move(current);
    m.selectionCanvas = clip.pixels;  // never changed in place, so it may be shared
    EngineInternals::marquee(engine) = std::move(m);
    applyMarquee(engine);
    notifySelection(engine);
}

// A new vector layer from a copy, on top, active and selected, as one history step. Pasted layers
// reach a live session only through later edits.
void pasteLayer(SketchEngine& engine, LayerMeta meta) {
    // Open selections are settled before the stack is captured, so that the history step covers
    // the pasted layer and not those commits.
    engine.commitShapeSelection();
    engine.commitTextSelection();
    const StackCapture capture = engine.captureStack();
    const std::string id = engine.addVectorLayerOnTop(std::move(meta));
    engine.setActiveLayer(id);
    // The capture must date from before the layer was added, since it is the state this step is
    // recorded against.
    engine.pushStack(capture);
    engine.requestRender();
}

void pasteText(SketchEngine& engine, const TextClip& clip, double x, double y) {
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    LayerMeta meta;
    meta.name = clip.name;
    meta.opacity = clip.opacity;
    meta.isText = true;
    meta.text = clip.text;
    // Text is placed with its own x and y at the point, unlike marquees and shapes, which are
    // centred on it.
    meta.text->x = x;
    meta.text->y = y;
    pasteLayer(engine, std::move(meta));
}

void pasteShape(SketchEngine& engine, const ShapeClip& clip, double x, double y) {
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    LayerMeta meta;
    meta.name = clip.name;
    meta.opacity = clip.opacity;
    meta.isShape = true;
    ShapeRecord shape = clip.shape;
    // Moves the box by the distance between its centre and the target, keeping its size: a box
    // from 10 to 50 pasted at x 100 shifts by 70 to 80 and 120.
    const double dx = x - (shape.x1 + shape.x2) / 2;
    const double dy = y - (shape.y1 + shape.y2) / 2;
    shape.x1 += dx;
    shape.x2 += dx;
    shape.y1 += dy;
    shape.y2 += dy;
    meta.shape = std::move(shape);
    pasteLayer(engine, std::move(meta));
}

}  // namespace

// A marquee with pixels comes before a selected text layer, and that before a selected shape. With
// none of them, the clipboard keeps its earlier entry.
void copySelection(SketchEngine& engine) {
    if (engine.marquee() && engine.marquee()->selectionCanvas) {
        EngineInternals::clipboard(engine) =
            MarqueeClip{engine.marquee()->selectionCanvas, engine.marquee()->rotation};
    } else if (const LayerRecord* text = engine.selectedTextLayer(); text && text->text) {
        EngineInternals::clipboard(engine) = TextClip{*text->text, text->name, text->opacity};
    } else if (const LayerRecord* shape = engine.selectedShapeLayer(); shape && shape->shape) {
        EngineInternals::clipboard(engine) = ShapeClip{*shape->shape, shape->name, shape->opacity};
    }
}

void pasteSelection(SketchEngine& engine, double x, double y) {
    if (!engine.clipboard()) return;
    // The entry is copied: pasting may replace what the clipboard's pixels are shared with.
    const ClipboardEntry entry = *engine.clipboard();
    if (const auto* marquee = std::get_if<MarqueeClip>(&entry)) {
        pasteMarquee(engine, *marquee, x, y);
    } else if (const auto* text = std::get_if<TextClip>(&entry)) {
        pasteText(engine, *text, x, y);
    } else if (const auto* shape = std::get_if<ShapeClip>(&entry)) {
        pasteShape(engine, *shape, x, y);
    }
}

void duplicateSelection(SketchEngine& engine) {
    double x = 0;
    double y = 0;
    // The source position is read before pasting, because a paste commits the current selection.
    if (engine.marquee()) {
        // pasteMarquee centres on its point, so the centre is passed. A marquee from 100 to 200
        // has centre 150, is pasted at 166 and starts at 116 if the canvas has room.
        x = (engine.marquee()->x1 + engine.marquee()->x2) / 2;
        y = (engine.marquee()->y1 + engine.marquee()->y2) / 2;
    } else if (const LayerRecord* text = engine.selectedTextLayer(); text && text->text) {
        x = text->text->x;
        y = text->text->y;
    } else if (const LayerRecord* shape = engine.selectedShapeLayer(); shape && shape->shape) {
        x = (shape->shape->x1 + shape->shape->x2) / 2;
        y = (shape->shape->y1 + shape->shape->y2) / 2;
    } else {
        return;
    }
    // Duplicating goes through the clipboard and so replaces what was copied before.
    copySelection(engine);
    pasteSelection(engine, x + kDuplicateOffset, y + kDuplicateOffset);
}

}  // namespace quillmoth::engine
