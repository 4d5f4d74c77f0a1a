/*
 * Helpers for editing text and shape records: one decides where the undo capture goes, the other
 * merges changed fields into a record.
 */
#include "record_edit.hpp"

#include "../engine_internals.hpp"

namespace quillmoth::engine::detail {

std::optional<StackCapture> beginRecordEdit(SketchEngine& engine, bool recordNow) {
    if (recordNow) return engine.captureStack();
    if (!EngineInternals::pendingVectorBase(engine))
        EngineInternals::pendingVectorBase(engine) = engine.captureStack();
    return std::nullopt;
}

// Works on its own copy of `record`. Fields that `partial` does not name are kept.
nlohmann::json mergeRecordFields(nlohmann::json record, const nlohmann::json& partial) {
    for (const auto& [key, value] : partial.items()) {
        if (value.is_null()) {
            record.erase(key);
        } else {
            record[key] = value;
        }
    }
    return record;
}

}  // namespace quillmoth::engine::detail
