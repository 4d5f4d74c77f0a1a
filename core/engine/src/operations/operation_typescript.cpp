// The page's declarations of the operations its binding takes from the table, written the way
// the page's formatter writes them so the checked-in file is the generator's output verbatim.
#include <cctype>
#include <set>
#include <sstream>

#include "operation_families.hpp"

namespace quillmoth::engine {

namespace {

// Column limit shared by writeImports and writeMethod. The test is <=, so a line of exactly 100
// characters, indent included and newline not counted, stays whole.
constexpr std::size_t kPrintWidth = 100;

// An explicit typeScript string wins over the mapping below. Names not mapped here pass through
// unchanged, which works for "number", "string" and "boolean" because TypeScript spells them the
// same.
std::string plainType(const OperationArgument& argument) {
    if (!argument.typeScript.empty()) return argument.typeScript;
    if (argument.type == "rgb") return "Rgb";
    if (argument.type == "object") return "Record<string, unknown>";
    if (argument.type == "array") return "unknown[]";
    return argument.type;
}

// A positional parameter must always be passed (the binding counts them): null or undefined
// leaves it out.
std::string parameterType(const OperationArgument& argument) {
    if (argument.required) return plainType(argument);
    // An argument with a fallback accepts undefined and one without accepts null, so pressure in
    // beginStroke becomes "number | undefined".
    return plainType(argument) + (argument.fallback ? " | undefined" : " | null");
}

// Tells a named type that needs an import from a built-in or composed one. "Rgb" passes,
// "unknown[]" fails on its lower-case first letter and "Record<string, unknown>" fails on the '<'.
bool isTypeName(const std::string& type) {
    return !type.empty() && std::isupper(static_cast<unsigned char>(type.front())) &&
           type.find_first_of("<| ") == std::string::npos;
}

// The set drops duplicates and keeps the names sorted, so the import list does not depend on the
// order of the table.
std::set<std::string> importedTypes(const std::vector<Operation>& ops) {
    std::set<std::string> names;
    for (const auto& op : ops) {
        // These operations get no method in the interface, so their types would be imported for
        // nothing.
        if (op.pageCall == PageCall::none) continue;
        for (const auto& argument : op.arguments) {
            if (isTypeName(plainType(argument))) names.insert(plainType(argument));
        }
        if (isTypeName(op.result)) names.insert(op.result);
    }
    return names;
}

void writeImports(std::ostringstream& out, const std::set<std::string>& names) {
    std::string line = "import type {";
    for (const auto& name : names) line += " " + name + ",";
    // The loop leaves a comma after the last name; it is overwritten with the space before the
    // brace, giving "import type { MirrorAxis, Rgb } from ...".
    line.back() = ' ';
    line += "} from './coreTypes';";
    if (line.size() <= kPrintWidth) {
        out << line << "\n";
        return;
    }
    out << "import type {\n";
    for (const auto& name : names) out << "  " << name << ",\n";
    out << "} from './coreTypes';\n";
}

void writeFieldsType(std::ostringstream& out, const Operation& op) {
    out << "\n/** The object " << op.name << " and its kin take; fields left out take their "
        << "defaults. */\n";
    out << "export interface " << op.fieldsType << " {\n";
    for (const auto& argument : op.arguments) {
        if (argument.fallback) out << "  /** Default " << argument.fallback->dump() << ". */\n";
        // Three forms come out: "x: number" when required, "button?: number" with a fallback, and
        // "pressure?: number | null" with neither.
        out << "  " << argument.name << (argument.required ? ": " : "?: ") << plainType(argument)
            << (argument.required || argument.fallback ? "" : " | null") << ";\n";
    }
    out << "}\n";
}

std::vector<std::string> parameters(const Operation& op) {
    std::vector<std::string> list;
    // Such a call takes one object, so its arguments appear as members of the fieldsType interface
    // and not as parameters.
    if (op.pageCall == PageCall::fields) {
        list.push_back("event: " + op.fieldsType);
        return list;
    }
    for (const auto& argument : op.arguments) {
        list.push_back(argument.name + ": " + parameterType(argument));
    }
    return list;
}

void writeMethod(std::ostringstream& out, const Operation& op) {
    out << "  /** " << op.doc << " */\n";
    const auto params = parameters(op);
    std::string oneLine = "  " + op.name + "(";
    for (std::size_t i = 0; i < params.size(); ++i) {
        oneLine += (i == 0 ? "" : ", ") + params[i];
    }
    oneLine += "): " + op.result + ";";
    if (oneLine.size() <= kPrintWidth) {
        out << oneLine << "\n";
        return;
    }
    // The broken form puts one parameter on a line and ends the last with a comma too.
    out << "  " << op.name << "(\n";
    for (const auto& param : params) out << "    " << param << ",\n";
    out << "  ): " << op.result << ";\n";
}

}  // namespace

std::string operationsTypeScript() {
    const auto& ops = engineOperations();
    std::ostringstream out;
    out << "// Generated from the engine's operation table by `quillmoth-cli operations "
           "--typescript`; do not\n"
           "// edit: a test fails when this file and the table differ.\n";
    writeImports(out, importedTypes(ops));
    std::set<std::string> written;
    for (const auto& op : ops) {
        // Operations may share a fieldsType, as pointerDown, pointerUp and pointerCancel do.
        // insert().second is true only for the first, so the interface is written once, from that
        // operation's arguments; sharers need the same argument list.
        if (op.pageCall == PageCall::fields && written.insert(op.fieldsType).second) {
            writeFieldsType(out, op);
        }
    }
    out << "\n/** The engine operations the binding takes from the operation table. */\n";
    out << "export interface EngineOperations {\n";
    for (const auto& op : ops) {
        if (op.pageCall != PageCall::none) writeMethod(out, op);
    }
    out << "}\n";
    return out.str();
}

}  // namespace quillmoth::engine
