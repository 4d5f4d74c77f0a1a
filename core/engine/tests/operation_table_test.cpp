// The operation table: every operation declared once, its arguments checked and defaulted in one
// place, and the page's declarations generated from it.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>

#include "quillmoth/engine/operations.hpp"

namespace quillmoth::engine {
namespace {

using Json = nlohmann::json;

TEST(OperationTable, EachOperationIsDeclaredOnceWithADocAndSoundArguments) {
    std::set<std::string> names;
    for (const Operation& op : engineOperations()) {
        // The second member of insert's result is false when the name is already in the set, which
        // is how a repeated declaration shows up.
        EXPECT_TRUE(names.insert(op.name).second) << op.name << " is declared twice";
        EXPECT_FALSE(op.doc.empty()) << op.name;
        EXPECT_TRUE(op.run) << op.name;
        // Holds in both directions: an operation called with fields names a type for them, and the
        // others leave it empty.
        EXPECT_EQ(op.pageCall == PageCall::fields, !op.fieldsType.empty()) << op.name;
        // The binding gives positional operations at most six parameters.
        if (op.pageCall == PageCall::positional) {
            EXPECT_LE(op.arguments.size(), 6U) << op.name;
        }
        // Started afresh for each operation, since different operations may share argument names,
        // as pointerDown and pointerUp do with x and y.
        std::set<std::string> arguments;
        for (const auto& argument : op.arguments) {
            EXPECT_TRUE(arguments.insert(argument.name).second) << op.name << " " << argument.name;
            // A fallback on a required argument could never be used. An argument that is optional
            // and has no fallback is allowed.
            EXPECT_FALSE(argument.required && argument.fallback) << op.name << " " << argument.name;
        }
    }
    EXPECT_EQ(findOperation("pointerDown")->name, "pointerDown");
    EXPECT_EQ(findOperation("noSuchOperation"), nullptr);
}

TEST(OperationTable, CallsAreCheckedAndCompletedWithTheirDefaults) {
    struct Case {
        const char* op;
        Json given;
        Json expected;  // the completed arguments, or {"error": message}
    };
    // The op key is dropped without complaint, while an undeclared key such as name for addLayer
    // is refused. Defaults fill only what is missing, so the given pressure of 0.5 stays. Types
    // are not converted: the string "40" is not a number, and two components do not make an rgb.
    const Case cases[] = {
        // A press without `buttons` is the primary button held, wherever it comes from.
        {"pointerDown",
         {{"op", "pointerDown"}, {"x", 3}, {"y", 4}},
         {{"x", 3},
          {"y", 4},
          {"pointerType", "mouse"},
          {"button", 0},
          {"buttons", 1},
          {"time", 0.0}}},
        {"pointerUp",
         {{"x", 3}, {"y", 4}, {"buttons", 0}, {"pressure", 0.5}},
         {{"x", 3},
          {"y", 4},
          {"pointerType", "mouse"},
          {"pressure", 0.5},
          {"button", 0},
          {"buttons", 0},
          {"time", 0.0}}},
        {"beginStroke",
         {{"x", 1}, {"y", 2}},
         {{"x", 1}, {"y", 2}, {"pressure", 1.0}, {"time", 0.0}, {"pointerType", "mouse"}}},
        {"setLayerOpacity",
         {{"layerId", "layer-1"}, {"value", 40}},
         {{"layerId", "layer-1"}, {"value", 40}, {"gesture", false}}},
        {"setLayerOpacity",
         {{"layerId", "layer-1"}},
         {{"error", "setLayerOpacity: missing argument 'value'"}}},
        {"setLayerOpacity",
         {{"layerId", "layer-1"}, {"value", "40"}},
         {{"error", "setLayerOpacity: argument 'value' must be a number"}}},
        {"addLayer", {{"name", "x"}}, {{"error", "addLayer: unknown argument 'name'"}}},
        {"setTool",
         {{"colorRgb", Json::array({1, 2})}},
         {{"error", "setTool: argument 'colorRgb' must be a rgb"}}},
        {"selectShape", Json::object(), Json::object()},
        {"undo", Json::array(), {{"error", "undo: the arguments must be an object"}}},
    };
    for (const Case& c : cases) {
        // Only the argument check is exercised; the operation itself is not run. findOperation
        // gives null for an unknown name, so each case has to use a declared one.
        const Operation& op = *findOperation(c.op);
        Json got;
        try {
            got = operationArguments(op, c.given);
        } catch (const std::invalid_argument& error) {
            // The message is wrapped in an object like a successful result, so one comparison
            // serves both outcomes. Only std::invalid_argument counts as a refusal.
            got = {{"error", error.what()}};
        }
        EXPECT_EQ(got, c.expected) << c.op << " " << c.given.dump();
    }
}

TEST(OperationTable, HelpNamesEveryOperationWithItsDefaultsAndDoc) {
    const std::string help = operationsHelp();
    for (const Operation& op : engineOperations()) {
        EXPECT_NE(help.find("  " + op.name), std::string::npos) << op.name;
        EXPECT_NE(help.find(op.doc), std::string::npos) << op.name;
    }
    // A default is shown as [name:type=value] with the value in JSON form, hence the quotes around
    // mouse.
    EXPECT_NE(help.find("[buttons:number=1]"), std::string::npos);
    EXPECT_NE(help.find("[pointerType:string=\"mouse\"]"), std::string::npos);
}

// The page imports the checked-in declarations; regenerate them with
// `quillmoth-cli operations --typescript > ui/engine/engineOperations.ts`.
TEST(OperationTable, ThePagesDeclarationsAreTheTablesOwn) {
    std::ifstream file(QM_ENGINE_OPERATIONS_TS);
    // Stops here on an unreadable file, which would otherwise look like outdated declarations.
    ASSERT_TRUE(file) << "cannot read " << QM_ENGINE_OPERATIONS_TS;
    std::ostringstream text;
    text << file.rdbuf();
    // The whole text is compared, so even a difference in spacing fails.
    EXPECT_EQ(text.str(), operationsTypeScript())
        << "ui/engine/engineOperations.ts differs from the operation table: regenerate it with "
           "`quillmoth-cli operations --typescript`";
}

}  // namespace
}  // namespace quillmoth::engine
