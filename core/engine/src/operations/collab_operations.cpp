// Other participants' text, shape, layer and history events.
#include <string>

#include "operation_families.hpp"
#include "quillmoth/engine/sketch_engine.hpp"

namespace quillmoth::engine::operations {

namespace {

using Apply = void (SketchEngine::*)(std::string_view, const Json&);

Operation collabOperation(std::string name, std::string events, std::string payload,
                          std::string doc, OperationHandler run) {
    return {std::move(name),
            {required("event", "string", std::move(events)),
             required("payload", "object", std::move(payload))},
            std::move(doc),
            std::move(run),
            PageCall::positional};
}

OperationHandler applying(Apply apply) {
    return act([apply](SketchEngine& e, const Json& a) {
        (e.*apply)(a.at("event").get<std::string>(), a.at("payload"));
    });
}

}  // namespace

void addCollabOperations(OperationList& ops) {
    ops.push_back(collabOperation("applyCollabText", "CollabTextEvent", "CollabTextPayload",
                                  "A text:upsert or text:delete of another participant.",
                                  applying(&SketchEngine::applyCollabText)));
    ops.push_back(collabOperation("applyCollabShape", "CollabShapeEvent", "CollabShapePayload",
                                  "A shape:upsert or shape:delete of another participant.",
                                  applying(&SketchEngine::applyCollabShape)));
    // A picture the core decodes itself is in place when the call returns; any other waits for
    // the page's decoder.
    ops.push_back(collabOperation(
        "applyCollabLayer", "CollabLayerEvent", "CollabLayerPayload",
        "A layer:add, layer:delete, layer:update, layer:reorder, layer:pixels or layer:restore "
        "of another participant.",
        act([](SketchEngine& e, const Json& a) {
            e.applyCollabLayer(a.at("event").get<std::string>(), a.at("payload"));
        })));
    ops.push_back(collabOperation(
        "applyCollabHistory", "CollabHistoryEvent", "CollabHistoryPayload",
        "A stroke:undo, stroke:redo, layer:undo, layer:redo, canvas:clear, canvas:undo-clear, "
        "layer:delete:undo or layer:delete:redo of another participant.",
        act([](SketchEngine& e, const Json& a) {
            e.applyCollabHistory(a.at("event").get<std::string>(), a.at("payload"));
        })));
}

}  // namespace quillmoth::engine::operations
