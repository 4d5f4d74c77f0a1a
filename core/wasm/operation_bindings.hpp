// The engine operations the page calls, bound from the engine's operation table: each entry
// with a page call becomes a method of the engine class under its own name. Arguments cross as
// plain JS values, are checked and completed with the table's defaults, and the handler runs;
// a refused call throws an Error naming the operation.
#pragma once

#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <array>
#include <cstddef>
#include <functional>
#include <nlohmann/json.hpp>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>

#include "quillmoth/engine/operations.hpp"
#include "quillmoth/engine/sketch_engine.hpp"

namespace quillmoth::wasm {

// Runs a table operation on arguments by name; answers its result as a JS value.
emscripten::val runTableOperation(engine::SketchEngine& engine, const engine::Operation& operation,
                                  const nlohmann::json& arguments);
// Runs a table operation by name (for the methods the binding adapts by hand).
emscripten::val runTableOperation(engine::SketchEngine& engine, std::string_view name,
                                  const nlohmann::json& arguments);
// A call with one parameter per argument: null and undefined leave an argument out.
emscripten::val runPositional(engine::SketchEngine& engine, const engine::Operation& operation,
                              std::span<const emscripten::val> values);
// A call with one object holding the arguments: null and undefined fields are left out.
emscripten::val runFields(engine::SketchEngine& engine, const engine::Operation& operation,
                          const emscripten::val& fields);
// The table as JS records {name, doc, pageCall, result, arguments: [{name, type, required,
// default?}]}, for checks of the binding.
emscripten::val operationTable();

namespace detail {

// The most parameters a positional operation of the table takes.
inline constexpr std::size_t kMaxParameters = 6;

template <std::size_t>
using JsParameter = emscripten::val;

template <typename Engine, std::size_t... I>
void bindWithParameters(const emscripten::class_<Engine>& engineClass,
                        const engine::Operation& operation, std::index_sequence<I...>) {
    engineClass.function(
        operation.name.c_str(),
        std::function<emscripten::val(Engine&, JsParameter<I>...)>(
            [&operation](Engine& self, JsParameter<I>... values) {
                const std::array<emscripten::val, sizeof...(I)> given{std::move(values)...};
                return runPositional(self.engine(), operation, given);
            }));
}

template <typename Engine, std::size_t... N>
void bindPositional(const emscripten::class_<Engine>& engineClass,
                    const engine::Operation& operation, std::index_sequence<N...>) {
    const bool bound =
        ((operation.arguments.size() == N &&
          (bindWithParameters(engineClass, operation, std::make_index_sequence<N>{}), true)) ||
         ...);
    if (!bound) throw std::logic_error(operation.name + " takes too many parameters to bind");
}

}  // namespace detail

template <typename Engine>
void bindTableOperations(const emscripten::class_<Engine>& engineClass) {
    for (const engine::Operation& operation : engine::engineOperations()) {
        if (operation.pageCall == engine::PageCall::positional) {
            detail::bindPositional(engineClass, operation,
                                   std::make_index_sequence<detail::kMaxParameters + 1>{});
        } else if (operation.pageCall == engine::PageCall::fields) {
            engineClass.function(operation.name.c_str(),
                                 std::function<emscripten::val(Engine&, emscripten::val)>(
                                     [&operation](Engine& self, emscripten::val fields) {
                                         return runFields(self.engine(), operation, fields);
                                     }));
        }
    }
}

}  // namespace quillmoth::wasm
