// Equality of program records, scalar widening, and the texts of reference kinds and variable types.
#include "stvcc/ast/Program.h"

#include <algorithm>

namespace stvcc::ast {

// Defines when program records count as equal, and holds small conversions for scalars, reference
// kinds and variable types. Comparing two steps compares their fields, and comparing nested
// branches comes back to the step comparison, so one call covers a whole tree of steps. The text
// functions return string literals, which stay valid for the whole run.
Value scalarToValue(const ScalarValue& scalar) {
    // The declared return type gives every alternative the same result type, which std::visit
    // requires.
    return std::visit([](const auto& held) -> Value { return held; }, scalar);
}

const char* refKindSchemaText(RefKind kind) {
    switch (kind) {
        case RefKind::Global: return "global";
        case RefKind::Const: return "const";
        case RefKind::LocalConst: return "localConst";
        case RefKind::Script: return "script";
    }
    // Reached only by a value outside the enumerators; it is treated as a global, as in
    // refKindSigil.
    return "global";
}

const char* refKindSigil(RefKind kind) {
    switch (kind) {
        case RefKind::Global: return "$";
        case RefKind::Const: return "@";
        case RefKind::LocalConst: return "#";
        case RefKind::Script: return "%";
    }
    return "$";
}

const char* varTypeText(VarType type) {
    switch (type) {
        case VarType::Int: return "int";
        case VarType::Float: return "float";
        case VarType::String: return "string";
        case VarType::Script: return "script";
    }
    return "unknown";
}

// Branch equality recurses through Step::operator== for nested steps.
bool StepFields::operator==(const StepFields& other) const {
    return thenBranch == other.thenBranch && elseBranch == other.elseBranch && label == other.label &&
           gotoTarget == other.gotoTarget;
}

bool Step::operator==(const Step& other) const {
    return blockName == other.blockName && params == other.params && fields == other.fields;
}

bool ParamDecl::operator==(const ParamDecl& other) const {
    // The four-iterator form also compares lengths, so a list that is merely the beginning of the
    // other is unequal. Order counts as well.
    auto sameOptions = [](const std::vector<EnumOption>& a, const std::vector<EnumOption>& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const EnumOption& x, const EnumOption& y) {
            return x.value == y.value && x.label == y.label;
        });
    };
    // Members are listed by hand: one added to the record but not here would let two differing
    // declarations compare equal.
    return id == other.id && rom == other.rom && type == other.type && symbol == other.symbol &&
           defaultValue == other.defaultValue && size == other.size && min == other.min && max == other.max &&
           step == other.step && sameOptions(values, other.values) && label == other.label && hint == other.hint &&
           group == other.group && unit == other.unit && widget == other.widget;
}

bool ConfigDecl::operator==(const ConfigDecl& other) const {
    // Compared pair by pair in order, so ids 1, 2 against 2, 1 are unequal.
    const bool sameTombstones = std::equal(
        tombstones.begin(), tombstones.end(), other.tombstones.begin(), other.tombstones.end(),
        [](const Tombstone& a, const Tombstone& b) { return a.id == b.id && a.rom == b.rom; });
    return scriptId == other.scriptId && params == other.params && sameTombstones && reservedRom == other.reservedRom;
}

}  // namespace stvcc::ast
