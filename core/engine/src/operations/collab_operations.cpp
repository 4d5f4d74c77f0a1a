// Other participants' text, shape, layer and history events.
#include <string>
#include <string_view>
#include <type_traits>

#include "operation_families.hpp"
#include "quillmoth/engine/sketch_engine.hpp"

namespace quillmoth::engine::operations {

namespace {

// Builds one entry of the table; both arguments are required, so a call lacking either is refused
// by operationArguments before the handler runs.
Operation collabOperation(std::string name, std::string events, std::string payload,
                          std::string doc, OperationHandler run) {
    return {std::move(name),
            {required("event", "string", std::move(events)),
             required("payload", "object", std::move(payload))},
            std::move(doc),
            std::move(run),
            PageCall::positional};
}

// Runs one of the engine's entry points on the event and payload; those that may wait for a
// picture run without a completion (the page's decoder answers later, a replay's at once).
template <typename Method>
OperationHandler applying(Method apply) {
    // The member pointer is copied into the handler, which outlives this call; act makes the
    // answer null.
    return act([apply](SketchEngine& e, const Json& a) {
        // A named copy, so the text lives as long as the call if the entry point takes it as a
        // view.
        const std::string event = a.at("event").get<std::string>();
        // Decided at compile time for each entry point: one callable with event and payload alone
        // takes the first branch, while one that also needs a callback gets an empty
        // ChangeCallback. A plain if would not do, as both calls would have to compile for every
        // signature.
        if constexpr (std::is_invocable_v<Method, SketchEngine&, std::string_view, const Json&>) {
            (e.*apply)(event, a.at("payload"));
        } else {
            (e.*apply)(event, a.at("payload"), ChangeCallback{});
        }
    });
}

}  // namespace

// The four entries differ only in name, TypeScript types, doc text and entry point. The event text
// is passed on as it is, so telling text:upsert from text:delete is left to the engine.
void addCollabOperations(OperationList& ops) {
    ops.push_back(collabOperation("applyCollabText", "CollabTextEvent", "CollabTextPayload",
                                  "A text:upsert or text:delete of another participant.",
                                  applying(&SketchEngine::applyCollabText)));
    ops.push_back(collabOperation("applyCollabShape", "CollabShapeEvent", "CollabShapePayload",
                                  "A shape:upsert or shape:delete of another participant.",
                                  applying(&SketchEngine::applyCollabShape)));
    ops.push_back(collabOperation(
        "applyCollabLayer", "CollabLayerEvent", "CollabLayerPayload",
        "A layer:add, layer:delete, layer:update, layer:reorder, layer:pixels or layer:restore "
        "of another participant.",
        applying(&SketchEngine::applyCollabLayer)));
    ops.push_back(collabOperation(
        "applyCollabHistory", "CollabHistoryEvent", "CollabHistoryPayload",
        "A stroke:undo, stroke:redo, layer:undo, layer:redo, canvas:clear, canvas:undo-clear, "
        "layer:delete:undo or layer:delete:redo of another participant.",
        applying(&SketchEngine::applyCollabHistory)));
}

}  // namespace quillmoth::engine::operations
