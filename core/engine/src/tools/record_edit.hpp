#pragma once

#include <optional>

#include "quillmoth/engine/tools/vector_layers.hpp"

namespace quillmoth::engine::detail {

// Where an edit of a text or shape record gets its undo step: a recorded edit captures the stack
// now (returned, pushed once the edit is done); an edit inside a gesture keeps the gesture's
// pending base, starting one when there is none.
std::optional<StackCapture> beginRecordEdit(SketchEngine& engine, bool recordNow);

// `record` with the fields of `partial` set; a null field removes it.
nlohmann::json mergeRecordFields(nlohmann::json record, const nlohmann::json& partial);

}  // namespace quillmoth::engine::detail
