#pragma once

#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "quillmoth/engine/layer.hpp"

namespace quillmoth::engine {

using LiveEvent = std::pair<std::string, nlohmann::json>;

// Payloads without `userId` (the sender adds it).
nlohmann::json textUpsertPayload(const LayerMeta& layer);
nlohmann::json shapeUpsertPayload(const LayerMeta& layer);

// The events that bring another participant from the `before` stack to `now`: deletions, then
// every layer in order (upserts, additions with their pixels, changed fields, changed pixels for
// the ids in `changedPixels`), then the order when it differs.
std::vector<LiveEvent> stackDifferenceEvents(const std::vector<LayerMeta>& before,
                                             const std::vector<LayerRecord>& now,
                                             const std::set<std::string>& changedPixels);

}  // namespace quillmoth::engine
