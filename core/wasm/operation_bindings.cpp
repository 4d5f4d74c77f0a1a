/*
 * Turns JS calls into runs of the engine's operation table and brings the results back. A call
 * arrives either as a list of values or as one object; both forms are reduced to a JSON object
 * keyed by the table's argument names, with null and undefined left out. That object goes to the
 * engine, whose JSON result is converted to a JS value, while a std::exception from the handler
 * becomes a JS Error. The table itself can also be read from JS as records.
 */
#include "operation_bindings.hpp"

#include <exception>
#include <optional>

#include "tool_bindings.hpp"

namespace quillmoth::wasm {

namespace {

using emscripten::val;
using Json = nlohmann::json;

[[noreturn]] void throwJsError(const std::string& message) {
    val::global("Error").new_(message).throw_();
}

bool isNone(const val& v) {
    return v.isNull() || v.isUndefined();
}

// Plain values cross without a trip through JSON text (the pointer path calls this per event).
std::optional<Json> argumentFromJs(const val& value) {
    // No value means "not given", which differs from a JSON null: a function, for example, comes
    // back from jsonFromJs as null and is still passed on as an argument.
    if (isNone(value)) return std::nullopt;
    // Whole numbers also cross as doubles, so 3 reaches the handler as 3.0.
    if (value.isNumber()) return Json(value.as<double>());
    if (value.isString()) return Json(value.as<std::string>());
    if (value.isTrue() || value.isFalse()) return Json(value.isTrue());
    return tool_ops::jsonFromJs(value);
}

val resultToJs(const Json& result, const std::string& type) {
    // The declared result type decides first: a "void" operation answers undefined, whatever JSON
    // it returned.
    if (type == "void") return val::undefined();
    if (result.is_null()) return val::null();
    if (result.is_boolean()) return val(result.get<bool>());
    if (result.is_number()) return val(result.get<double>());
    if (result.is_string()) return val(result.get<std::string>());
    return val::global("JSON").call<val>("parse", result.dump());
}

}  // namespace

val runTableOperation(engine::SketchEngine& engine, const engine::Operation& operation,
                      const Json& arguments) {
    Json result;
    try {
        result = engine::runOperation(operation, engine, arguments);
    } catch (const std::exception& error) {
        throwJsError(error.what());
    }
    return resultToJs(result, operation.result);
}

val runTableOperation(engine::SketchEngine& engine, std::string_view name, const Json& arguments) {
    const engine::Operation* operation = engine::findOperation(name);
    // throwJsError does not return, so the dereference below needs a found entry and has one.
    if (operation == nullptr) throwJsError("unknown operation '" + std::string(name) + "'");
    return runTableOperation(engine, *operation, arguments);
}

val runPositional(engine::SketchEngine& engine, const engine::Operation& operation,
                  std::span<const val> values) {
    Json arguments = Json::object();
    // Values pair with table arguments by position, so there must be no more values than
    // arguments. Given (5, undefined, 7), the first and third names are set and the second stays
    // absent.
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (auto value = argumentFromJs(values[i])) {
            arguments[operation.arguments[i].name] = std::move(*value);
        }
    }
    return runTableOperation(engine, operation, arguments);
}

val runFields(engine::SketchEngine& engine, const engine::Operation& operation, const val& fields) {
    // JS reports typeof null as "object", hence the second test.
    if (fields.typeOf().as<std::string>() != "object" || fields.isNull()) {
        throwJsError(operation.name + ": the arguments must be an object");
    }
    Json arguments = Json::object();
    // Walking the table rather than the object means that fields the table does not name are
    // ignored.
    for (const auto& argument : operation.arguments) {
        if (auto value = argumentFromJs(fields[argument.name])) {
            arguments[argument.name] = std::move(*value);
        }
    }
    return runTableOperation(engine, operation, arguments);
}

val operationTable() {
    Json list = Json::array();
    for (const auto& operation : engine::engineOperations()) {
        Json arguments = Json::array();
        for (const auto& argument : operation.arguments) {
            // A braced list made up of pairs that start with a string becomes a JSON object, not
            // an array.
            Json item = {
                {"name", argument.name}, {"type", argument.type}, {"required", argument.required}};
            if (argument.fallback) item["default"] = *argument.fallback;
            arguments.push_back(std::move(item));
        }
        const char* pageCall = operation.pageCall == engine::PageCall::positional ? "positional"
                               : operation.pageCall == engine::PageCall::fields   ? "fields"
                                                                                  : "none";
        list.push_back({{"name", operation.name},
                        {"doc", operation.doc},
                        {"pageCall", pageCall},
                        {"result", operation.result},
                        {"arguments", std::move(arguments)}});
    }
    return val::global("JSON").call<val>("parse", list.dump());
}

}  // namespace quillmoth::wasm
