// The words, wire names, global variable types and fitting widgets of each parameter type.
#include "stvcc/config/ParamTypeNames.h"

namespace stvcc::config {

using ast::ParamType;

// Takes the program text words only: "int32" or "Float" gives nothing. For the five types it is
// the inverse of paramTypeName, so the two must change together.
std::optional<ParamType> paramTypeFromName(std::string_view name) {
    if (name == "bool") return ParamType::Bool;
    if (name == "int") return ParamType::Int;
    if (name == "float") return ParamType::Float;
    if (name == "enum") return ParamType::Enum;
    if (name == "string") return ParamType::String;
    return std::nullopt;
}

const char* paramTypeName(ParamType type) {
    switch (type) {
        case ParamType::Bool: return "bool";
        case ParamType::Int: return "int";
        case ParamType::Float: return "float";
        case ParamType::Enum: return "enum";
        case ParamType::String: return "string";
    }
    return "int";
}

// Differs from paramTypeName only for Int and Float, whose descriptor words carry the width.
const char* wireTypeName(ParamType type) {
    switch (type) {
        case ParamType::Bool: return "bool";
        case ParamType::Int: return "int32";
        case ParamType::Float: return "float32";
        case ParamType::Enum: return "enum";
        case ParamType::String: return "string";
    }
    return "int32";
}

// The default branch covers Bool, Int and Enum. A type added later would also become Int here
// without notice.
ast::VarType paramGlobalType(ParamType type) {
    switch (type) {
        case ParamType::Float: return ast::VarType::Float;
        case ParamType::String: return ast::VarType::String;
        default: return ast::VarType::Int;
    }
}

// The widget name must match exactly; an unknown name fits no type. Int and Float share one case
// because both are edited as numbers.
bool isWidgetFor(ParamType type, std::string_view widget) {
    switch (type) {
        case ParamType::Bool: return widget == "checkbox" || widget == "switch";
        case ParamType::Int:
        case ParamType::Float: return widget == "number";
        case ParamType::Enum: return widget == "select";
        case ParamType::String: return widget == "text";
    }
    return false;
}

}  // namespace stvcc::config
