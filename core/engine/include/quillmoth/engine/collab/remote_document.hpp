// What the engine keeps for the layer-level and history events of other participants.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>

#include "quillmoth/engine/edit_history.hpp"
#include "quillmoth/engine/layer.hpp"
#include "quillmoth/engine/tile_set.hpp"

namespace quillmoth::engine {

// A layer a remote event removed: enough to put it back on `layer:delete:undo`.
struct RemoteDeletedLayer {
    int index = 0;
    LayerMeta meta;
    TileSet tiles;
};

// Removed layers by id, within a count and a byte budget (the oldest go first), so that a peer
// deleting layer after layer cannot make the receiver hold every one of them.
class RemoteDeletedLayers {
  public:
    static constexpr std::size_t kMaxLayers = 32;
    static constexpr std::size_t kMaxBytes = 268'435'456;

    void remember(const std::string& layerId, RemoteDeletedLayer layer);
    const RemoteDeletedLayer* find(const std::string& layerId) const;
    void forget(const std::string& layerId);
    std::size_t size() const { return layers_.size(); }
    std::size_t bytes() const { return bytes_; }

  private:
    std::map<std::string, RemoteDeletedLayer> layers_;
    std::deque<std::string> order_;
    std::size_t bytes_ = 0;
};

struct RemoteDocumentState {
    RemoteDeletedLayers remoteDeletedLayers;
    // The stack before the last remote clear, for `canvas:undo-clear`.
    std::optional<StructureChange> remoteClearCheckpoint;
    // The newest picture decode asked for per layer: an older one that finishes later is dropped.
    std::map<std::string, std::uint64_t> newestDecode;
    std::uint64_t decodeCount = 0;
};

}  // namespace quillmoth::engine
