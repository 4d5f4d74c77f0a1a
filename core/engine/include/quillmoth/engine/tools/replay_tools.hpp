#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "quillmoth/engine/replay.hpp"

namespace quillmoth::engine {

class SketchEngine;

using ReplayAdd = std::function<void(std::string, std::vector<ReplayArgument>,
                                     std::function<void(SketchEngine&, const nlohmann::json&)>)>;

// The selection, shape and text operations of replay scripts.
void addToolReplayOperations(const ReplayAdd& add);

}  // namespace quillmoth::engine
