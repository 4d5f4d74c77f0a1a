/*
 * Keeps the list of engine operations and runs them from JSON. The list is built once, on first
 * use, from the families in turn; a caller finds an entry by name and passes it with its arguments
 * to runOperation. Arguments are checked and completed against the entry's specs before its
 * handler sees them, so a call that fails the check throws std::invalid_argument and leaves the
 * engine untouched. The help text is printed from the same entries.
 */
#include <algorithm>
#include <sstream>
#include <stdexcept>

#include "operation_families.hpp"

namespace quillmoth::engine {

namespace {

using operations::Json;

[[noreturn]] void fail(const std::string& message) {
    throw std::invalid_argument(message);
}

bool matchesType(const Json& value, const std::string& type) {
    if (type == "string") return value.is_string();
    if (type == "number") return value.is_number();
    if (type == "boolean") return value.is_boolean();
    if (type == "array") return value.is_array();
    if (type == "object") return value.is_object();
    if (type == "rgb") {
        return value.is_array() && value.size() == 3 &&
               std::all_of(value.begin(), value.end(), [](const Json& c) { return c.is_number(); });
    }
    // A type name not listed above matches nothing, so an argument declared with a new one is
    // refused until it is added here. An explicit null fails for every type.
    return false;
}

void checkGiven(const Operation& operation, const Json& given) {
    for (const auto& item : given.items()) {
        const std::string& key = item.key();
        // Skipped, so a call may carry this key beside the arguments without being refused.
        if (key == "op") continue;
        const auto spec =
            std::find_if(operation.arguments.begin(), operation.arguments.end(),
                         [&key](const OperationArgument& a) { return a.name == key; });
        if (spec == operation.arguments.end()) {
            fail(operation.name + ": unknown argument '" + key + "'");
        }
        if (!matchesType(item.value(), spec->type)) {
            fail(operation.name + ": argument '" + key + "' must be a " + spec->type);
        }
    }
}

// The order here is the order of the help text, and decides which entry findOperation returns if a
// name occurs twice.
std::vector<Operation> buildOperations() {
    std::vector<Operation> list;
    operations::addLayerOperations(list);
    operations::addStrokeOperations(list);
    operations::addToolOperations(list);
    operations::addFillAndLiquifyOperations(list);
    operations::addCollabOperations(list);
    operations::addDisplayOperations(list);
    return list;
}

}  // namespace

const std::vector<Operation>& engineOperations() {
    // Not changed after it is built, so the pointers from findOperation stay valid.
    static const std::vector<Operation> operations = buildOperations();
    return operations;
}

const Operation* findOperation(std::string_view name) {
    const auto& all = engineOperations();
    const auto found =
        std::find_if(all.begin(), all.end(), [name](const Operation& o) { return o.name == name; });
    return found == all.end() ? nullptr : &*found;
}

Json operationArguments(const Operation& operation, const Json& given) {
    if (!given.is_object()) fail(operation.name + ": the arguments must be an object");
    // Runs first, so that a misspelt name is reported as unknown rather than as a missing
    // argument.
    checkGiven(operation, given);
    Json complete = Json::object();
    for (const auto& argument : operation.arguments) {
        const auto value = given.find(argument.name);
        if (value != given.end()) {
            complete[argument.name] = *value;
        } else if (argument.required) {
            fail(operation.name + ": missing argument '" + argument.name + "'");
        } else if (argument.fallback) {
            // One declared with withDefault is filled in; one declared with optional has no
            // fallback and stays absent, so handlers test for it with contains.
            complete[argument.name] = *argument.fallback;
        }
    }
    return complete;
}

Json runOperation(const Operation& operation, SketchEngine& engine, const Json& given) {
    return operation.run(engine, operationArguments(operation, given));
}

std::string operationsHelp() {
    std::ostringstream out;
    for (const auto& operation : engineOperations()) {
        out << "  " << operation.name;
        for (const auto& argument : operation.arguments) {
            // Prints layerId:string for a required argument, [tool:string] for an optional one and
            // [imageWidth:number=0] for one with a default.
            const bool optional = !argument.required;
            out << ' ' << (optional ? "[" : "") << argument.name << ':' << argument.type;
            if (argument.fallback) out << '=' << argument.fallback->dump();
            out << (optional ? "]" : "");
        }
        out << "\n      " << operation.doc << '\n';
    }
    return out.str();
}

}  // namespace quillmoth::engine
