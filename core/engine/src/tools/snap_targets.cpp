// The snap targets of the layer stack and the snapped move of the transform box.
#include "quillmoth/engine/tools/snap_targets.hpp"

#include "quillmoth/engine/sketch_engine.hpp"
#include "quillmoth/engine/tools/vector_layers.hpp"

namespace quillmoth::engine {

// Gathers shapes and text in stack order, then the floating marquee, and leaves it to
// collectSnapTargets to deal with the moving layer by its id. The engine is not const because
// measuring text needs its rasterizer.
std::vector<tools::BoxBounds> snapTargets(SketchEngine& engine,
                                          std::optional<std::string_view> movingLayerId) {
    std::vector<tools::SnapElement> elements;
    for (const LayerRecord& layer : engine.layers()) {
        if (layer.isShape && layer.shape) {
            const ShapeRecord& s = *layer.shape;
            elements.push_back({tools::SnapElementKind::shape,
                                layer.id,
                                {s.x1, s.y1, s.x2, s.y2, s.rotation},
                                s.lineWidth});
        } else if (layer.isText && layer.text) {
            // A text record stores no box, so its extent is measured here; text without bounds
            // adds no element.
            if (const auto bounds = textBounds(engine, layer.id)) {
                elements.push_back({tools::SnapElementKind::text, layer.id, *bounds, 0});
            }
        }
    }
    if (engine.marquee()) {
        const FloatingMarquee& m = *engine.marquee();
        // The marquee is passed with an empty layer id and no line width.
        elements.push_back(
            {tools::SnapElementKind::marquee, {}, {m.x1, m.y1, m.x2, m.y2, m.rotation}, 0});
    }
    return tools::collectSnapTargets(elements, movingLayerId);
}

tools::SnapResult snapMove(SketchEngine& engine, const tools::TransformBox& box,
                           std::optional<std::string_view> movingLayerId, bool shiftHeld) {
    // Half the line lies outside the box, so the drawn edge is what snaps. With a line width of 6
    // the outset is 3, and a box starting at 105 has its edge at 102.
    double outset = 0;
    if (movingLayerId) {
        const LayerRecord* layer = engine.findLayer(*movingLayerId);
        if (layer != nullptr && layer->isShape && layer->shape)
            outset = layer->shape->lineWidth / 2;
    }
    // With shift held the targets are not gathered at all, which also spares measuring each text
    // layer.
    const std::vector<tools::BoxBounds> targets =
        shiftHeld ? std::vector<tools::BoxBounds>{} : snapTargets(engine, movingLayerId);
    return tools::snapBoxMove(box, outset, engine.width(), engine.height(), targets, shiftHeld);
}

}  // namespace quillmoth::engine
