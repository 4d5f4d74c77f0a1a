// The families of engine operations and the shorthand their entries are written in.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "quillmoth/engine/operations.hpp"

namespace quillmoth::engine::operations {

using Json = nlohmann::json;
using OperationList = std::vector<Operation>;

inline OperationArgument required(std::string name, std::string type, std::string typeScript = {}) {
    return {std::move(name), std::move(type), true, std::nullopt, std::move(typeScript)};
}

// Left out, it means "none" or "keep the current value".
inline OperationArgument optional(std::string name, std::string type, std::string typeScript = {}) {
    return {std::move(name), std::move(type), false, std::nullopt, std::move(typeScript)};
}

inline OperationArgument withDefault(std::string name, std::string type, Json fallback,
                                     std::string typeScript = {}) {
    return {std::move(name), std::move(type), false, std::move(fallback), std::move(typeScript)};
}

// A handler of an operation that answers nothing.
template <typename Action>
OperationHandler act(Action action) {
    return [action = std::move(action)](SketchEngine& engine, const Json& arguments) -> Json {
        action(engine, arguments);
        return nullptr;
    };
}

void addLayerOperations(OperationList& operations);
void addStrokeOperations(OperationList& operations);
void addToolOperations(OperationList& operations);
void addFillAndLiquifyOperations(OperationList& operations);
void addCollabOperations(OperationList& operations);
void addDisplayOperations(OperationList& operations);

}  // namespace quillmoth::engine::operations
