// Parameter values of a program: integers, floats, strings, references, reference lists and tuple lists.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace stvcc::ast {

enum class RefKind : std::int32_t { Global = 0, Const = 1, LocalConst = 2, Script = 3 };

// A resolved named reference inside a parameter value; the name carries no sigil.
struct Ref {
    RefKind kind = RefKind::Global;
    std::string name;

    bool operator==(const Ref& other) const { return kind == other.kind && name == other.name; }
};

// An element of a tuple list: integer, float, string or reference.
using ScalarValue = std::variant<std::int32_t, float, std::string, Ref>;

// Alternatives in index order: integer, float, string, reference, reference list, tuple list.
// std::variant's equality compares floats with IEEE ==, so NaN never equals itself.
using Value = std::variant<std::int32_t, float, std::string, Ref, std::vector<Ref>, std::vector<ScalarValue>>;

Value scalarToValue(const ScalarValue& scalar);

// "global", "const", "localConst", "script": the schema's words for the reference kinds.
const char* refKindSchemaText(RefKind kind);
// "$", "@", "#", "%": the prefixes of references in graph value texts.
const char* refKindSigil(RefKind kind);

}  // namespace stvcc::ast
