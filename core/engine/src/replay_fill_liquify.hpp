#pragma once

#include <vector>

#include "quillmoth/engine/replay.hpp"

namespace quillmoth::engine {

// The fill and liquify operations of the replay table.
void addFillAndLiquifyOperations(std::vector<ReplayOperation>& operations);

}  // namespace quillmoth::engine
