#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillmoth::engine {

class SketchEngine;

// One argument of an engine operation, by name.
struct OperationArgument {
    std::string name;
    // The JSON type a script or the page gives: "string", "number", "boolean", "array",
    // "object" or "rgb" (three numbers).
    std::string type;
    // Whether a call must give it. An optional argument without `fallback` means "none" (or
    // "keep the current value") when left out.
    bool required = true;
    std::optional<nlohmann::json> fallback;
    // The page's TypeScript type when it says more than `type` (a union of words, a record).
    std::string typeScript;
};

// How the page's binding passes an operation's arguments.
enum class PageCall {
    // Not bound from the table: a script-only operation, or one the binding adapts by hand
    // (typed arrays, completion callbacks) before it runs the table's handler.
    none,
    // One parameter per argument, in table order; null or undefined leaves an argument out.
    positional,
    // One object whose fields are the arguments.
    fields,
};

// Runs an operation on arguments that have been checked and completed with their defaults;
// answers what the operation returns (null for nothing).
using OperationHandler = std::function<nlohmann::json(SketchEngine&, const nlohmann::json&)>;

// An engine operation as scripts, the command line and the page's binding know it.
struct Operation {
    Operation(std::string name_, std::vector<OperationArgument> arguments_, std::string doc_,
              OperationHandler run_, PageCall pageCall_ = PageCall::none,
              std::string result_ = "void", std::string fieldsType_ = {})
        : name(std::move(name_)),
          arguments(std::move(arguments_)),
          doc(std::move(doc_)),
          run(std::move(run_)),
          pageCall(pageCall_),
          result(std::move(result_)),
          fieldsType(std::move(fieldsType_)) {}

    std::string name;
    std::vector<OperationArgument> arguments;
    // One line for help texts and the page's declarations.
    std::string doc;
    OperationHandler run;
    PageCall pageCall;
    // The TypeScript type of the answer.
    std::string result;
    // With PageCall::fields: the TypeScript name of the object the page passes.
    std::string fieldsType;
};

// Every operation, each declared once, in the order help texts list them.
const std::vector<Operation>& engineOperations();
const Operation* findOperation(std::string_view name);

// The arguments of a call (an object; an "op" member is ignored) checked against the operation
// and completed with the defaults of those left out. Throws std::invalid_argument naming the
// operation ("setLayerOpacity: missing argument 'value'").
nlohmann::json operationArguments(const Operation& operation, const nlohmann::json& given);

// Checks and completes the arguments, then runs the operation.
nlohmann::json runOperation(const Operation& operation, SketchEngine& engine,
                            const nlohmann::json& given);

// The operations as help text: one per line with its arguments and its doc.
std::string operationsHelp();

// The TypeScript declarations of the operations the page's binding takes from the table.
std::string operationsTypeScript();

}  // namespace quillmoth::engine
