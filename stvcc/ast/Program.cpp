#include "stvcc/ast/Program.h"

namespace stvcc::ast {

Value scalarToValue(const ScalarValue& scalar) {
    return std::visit([](const auto& held) -> Value { return held; }, scalar);
}

const char* refKindSchemaText(RefKind kind) {
    switch (kind) {
        case RefKind::Global: return "global";
        case RefKind::Const: return "const";
        case RefKind::LocalConst: return "localConst";
        case RefKind::Script: return "script";
    }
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

}  // namespace stvcc::ast
