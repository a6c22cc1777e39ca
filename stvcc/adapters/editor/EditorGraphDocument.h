// Reading rules that the readers of the editor-graph document share.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "stvcc/Diagnostic.h"
#include "stvcc/adapters/editor/DocumentInput.h"
#include "stvcc/ast/Program.h"
#include "stvcc/json/Document.h"

// Reading rules of the editor-graph document (format version 1) that its readers share. Every
// function here throws DocumentShapeError for a value of the wrong JSON type; the document
// readers catch it once and report diagnostic 511 at its path.
namespace stvcc::adapters::editor {

inline constexpr std::int32_t EDITOR_GRAPH_VERSION = 1;
// A program object without "version" reads as this program version.
inline constexpr std::int32_t DEFAULT_PROGRAM_VERSION = 2;
// The document's name in messages ("Invalid EditorGraph JSON: ...").
inline constexpr std::string_view EDITOR_GRAPH_DOCUMENT = "EditorGraph";

// The integer keys ("version"): integers as they are, floats truncated toward zero, true and
// false 1 and 0. A value beyond the 32-bit range is refused rather than cut to its low bits.
std::int32_t readInt32Key(const json::Value& value, const JsonPath& path);

// What the field a number is read for takes: the float-kind rule below decides by it.
enum class NumberField {
    // No floats (an int field): the number rule alone.
    IntegerOnly,
    // Integers and floats (a field nobody describes, a variable of another type too): the
    // number's written form decides.
    Either,
    // Floats only (a float field, a float variable): every number is a float.
    FloatOnly,
};

// The number rule: an integral number within the 32-bit range is an integer, any other a float.
// The float-kind rule before it: a number written with a fraction or an exponent (2.0, 1e3) is
// a float wherever the field takes floats, and every number is one where it takes nothing else.
// So a float written as 1234567.0 comes back a float, while an editor's 7 stays an integer.
// A float beyond the float32 range has no value a program can hold: DocumentShapeError at `path`.
ast::Value numberToValue(const json::Value& number, NumberField field, const JsonPath& path);

// The field of each parameter of one block or trigger, by the parameter's name.
using NumberFieldOf = std::function<NumberField(const std::string& name)>;

// A scalar for a field (at `path`): a string, a number by the rules above, 1/0 for true/false, 0
// for anything else (null, an object, an array).
ast::Value scalarFromJson(const json::Value& value, NumberField field, const JsonPath& path);

// Declaration values ("init", "value", at `path`): scalarFromJson with a float variable taking
// floats only; any other keeps the written form (int a = 2.0 compiles, and its 2.0 comes back a
// float).
ast::Value jsonToAstValue(const json::Value& value, ast::VarType type, const JsonPath& path);

// What a declaration without an initial value holds: "" for a string, 0.0 for a float, else 0.
ast::Value zeroValueOf(ast::VarType type);

// A number inside a list of references names the reference. Either document names a number that
// is not integral in fixed notation with six decimals (1.5 -> "1.500000") and an integral one by
// its integer text: at any size in the editor graph, within the 32-bit range only in the flow
// graph, which names a larger one in fixed notation too (3000000000 -> "3000000000.000000").
enum class ListNumberNames { AnyIntegerText, Int32IntegerText };

// The name a number (a JSON number) takes inside a list of references, by the given rule.
std::string referenceNameOfNumber(const json::Value& number, ListNumberNames names);

// One member of a parameter object (at `path`): a string, 1/0 for a boolean, a number by the
// number rule for its field, an array a list of global references (strings, and numbers named by
// `names`). null and objects (such as the "x-format:" members) give nothing. A list holds names
// and numbers only: any other element (a list, an object, a boolean, null) would be lost, so it
// is refused with DocumentShapeError at its path.
std::optional<ast::Value> parameterValueFromJson(const json::Value& value, ListNumberNames names, NumberField field,
                                                 const JsonPath& path);

// A block's "value" (at `path`): an object sets one parameter per member, a single scalar sets
// "value", null and arrays set nothing.
void readBlockValue(const json::Value& value, ast::ParamMap& params, ListNumberNames names, const NumberFieldOf& fields,
                    const JsonPath& path);

// The members of the trigger object at `path` other than "event", "x-ui" and "referenceHints", as
// parameters; arrays, objects and null are skipped. Hints are not applied here.
void readTriggerParams(const json::Value& trigger, ast::ParamMap& params, const NumberFieldOf& fields,
                       const JsonPath& path);

// An "x-ui" object: "id" (default empty) and the coordinates of "position" that are present.
ast::UiMetadata readPlacement(const json::Value& xui, const JsonPath& path);

// A list as the document walks it: array elements in order, object member values in key
// order, nothing for null, any other value as a one-element list. `visit` gets each element
// with its place.
template <typename Visit>
void forEachListElement(const json::Value& list, const JsonPath& path, const Visit& visit) {
    if (list.isArray()) {
        std::size_t index = 0;
        for (const json::Value element : list.elements()) visit(element, path.element(index++));
    } else if (list.isObject()) {
        for (const json::Member& member : list.sortedMembers()) visit(member.value, path.member(member.key));
    } else if (!list.isNull()) {
        visit(list, path);
    }
}

// "vars", "consts", "scripts", "pawnIncludes" and "config" of a meta object, appended to the
// program. Returns false, after configFromJson's diagnostic, when the configuration is refused.
bool readMetaDeclarations(const json::Value& meta, const JsonPath& path, ast::Program& program,
                          std::vector<Diagnostic>& diagnostics);

}  // namespace stvcc::adapters::editor
