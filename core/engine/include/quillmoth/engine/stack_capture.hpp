#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "quillmoth/engine/edit_history.hpp"
#include "quillmoth/engine/layer.hpp"
#include "quillmoth/engine/tile_set.hpp"

namespace quillmoth::engine {

// The stack as it was before a structural change: every layer's description, a reference to
// every layer's live surface (not a copy), and copied pixels of the layers asked for eagerly.
struct StackCapture {
    struct SurfaceRef {
        std::string layerId;
        std::shared_ptr<raster::Surface> surface;
    };
    std::vector<LayerMeta> metas;
    std::vector<SurfaceRef> surfaces;
    std::map<std::string, TileSet> eager;
};

// Takes a capture of `layers`; vector layers are never captured eagerly.
StackCapture captureLayers(const std::vector<LayerRecord>& layers,
                           const std::vector<std::string>& eagerIds);

// The structure entry from a capture to the current stack (called after the change was made).
StructureChange structureChangeFrom(const StackCapture& capture,
                                    const std::vector<LayerRecord>& current, bool collabClear);

}  // namespace quillmoth::engine
