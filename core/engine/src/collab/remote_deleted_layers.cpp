/*
 * Keeps deleted layers so that they can be put back, within limits on count and bytes, and drops
 * the oldest first. layers_, order_ and bytes_ describe the same set and must change together.
 */
#include <algorithm>

#include "quillmoth/engine/collab/remote_document.hpp"

namespace quillmoth::engine {

void RemoteDeletedLayers::remember(const std::string& layerId, RemoteDeletedLayer layer) {
    // Clears an earlier entry with this id, which would otherwise be counted twice.
    forget(layerId);
    bytes_ += layer.tiles.byteSize();
    layers_.emplace(layerId, std::move(layer));
    order_.push_back(layerId);
    // A single layer larger than kMaxBytes is dropped again at once.
    while (!order_.empty() && (order_.size() > kMaxLayers || bytes_ > kMaxBytes)) {
        forget(order_.front());
    }
}

const RemoteDeletedLayer* RemoteDeletedLayers::find(const std::string& layerId) const {
    const auto it = layers_.find(layerId);
    return it == layers_.end() ? nullptr : &it->second;
}

void RemoteDeletedLayers::forget(const std::string& layerId) {
    const auto it = layers_.find(layerId);
    if (it == layers_.end()) return;
    bytes_ -= it->second.tiles.byteSize();
    layers_.erase(it);
    order_.erase(std::find(order_.begin(), order_.end(), layerId));
}

}  // namespace quillmoth::engine
