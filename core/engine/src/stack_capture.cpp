/*
 * Records a layer stack before its structure changes, then works out the change from that record
 * and the stack as it is later. captureLayers copies the metadata but keeps just a handle to each
 * canvas, reading pixels at once for the eager ids alone. structureChangeFrom reads the other
 * pixels late, and just for layers that were removed, added or given another canvas.
 */
#include "quillmoth/engine/stack_capture.hpp"

#include <algorithm>

namespace quillmoth::engine {

namespace {

const LayerRecord* findRecord(const std::vector<LayerRecord>& layers, const std::string& id) {
    const auto it = std::find_if(layers.begin(), layers.end(),
                                 [&id](const LayerRecord& layer) { return layer.id == id; });
    return it == layers.end() ? nullptr : &*it;
}

}  // namespace

StackCapture captureLayers(const std::vector<LayerRecord>& layers,
                           const std::vector<std::string>& eagerIds) {
    StackCapture capture;
    capture.metas.reserve(layers.size());
    capture.surfaces.reserve(layers.size());
    for (const auto& layer : layers) {
        capture.metas.push_back(layer.meta());
        capture.surfaces.push_back({layer.id, layer.canvas});
    }
    for (const auto& id : eagerIds) {
        const LayerRecord* layer = findRecord(layers, id);
        // Unknown ids and vector layers are passed over, and an id listed twice is read once.
        if (layer != nullptr && !isVector(*layer) && !capture.eager.contains(id)) {
            capture.eager.emplace(id, readLayerPixels(*layer->canvas));
        }
    }
    return capture;
}

StructureChange structureChangeFrom(const StackCapture& capture,
                                    const std::vector<LayerRecord>& current, bool collabClear) {
    StructureChange change;
    change.before = capture.metas;
    change.after.reserve(current.size());
    for (const auto& layer : current) change.after.push_back(layer.meta());
    change.collabClear = collabClear;

    for (std::size_t i = 0; i < capture.metas.size(); ++i) {
        const LayerMeta& meta = capture.metas[i];
        if (isVector(meta)) continue;
        // captureLayers fills metas and surfaces in one loop, so the same index means the same
        // layer.
        const auto& captured = capture.surfaces[i].surface;
        const LayerRecord* now = findRecord(current, meta.id);
        if (now == nullptr) {
            change.pixels[meta.id].before = readLayerPixels(*captured);
            continue;
        }
        if (isVector(*now)) continue;
        // Eager pixels count even if the canvas is the same one: painted in place, it no longer
        // holds its old content. Without an eager copy such painting isn't noticed, as the test
        // below compares handles.
        if (const auto eager = capture.eager.find(meta.id); eager != capture.eager.end()) {
            change.pixels[meta.id] = {eager->second, readLayerPixels(*now->canvas)};
        } else if (now->canvas != captured) {
            change.pixels[meta.id] = {readLayerPixels(*captured), readLayerPixels(*now->canvas)};
        }
    }
    for (const auto& layer : current) {
        if (isVector(layer)) continue;
        const bool wasCaptured =
            std::any_of(capture.metas.begin(), capture.metas.end(),
                        [&layer](const LayerMeta& meta) { return meta.id == layer.id; });
        // An added layer has just an after side, as a removed one has just a before side.
        if (!wasCaptured) change.pixels[layer.id].after = readLayerPixels(*layer.canvas);
    }
    return change;
}

}  // namespace quillmoth::engine
