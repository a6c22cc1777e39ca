// Names of configuration parameter types: program text words, descriptor words, globals and widgets.
#pragma once

#include <optional>
#include <string_view>

#include "stvcc/ast/Program.h"

namespace stvcc::config {

// "bool", "int", "float", "enum", "string", compared exactly.
std::optional<ast::ParamType> paramTypeFromName(std::string_view name);

// The word of the program text; a value outside the enumeration answers "int".
const char* paramTypeName(ast::ParamType type);

// The word of the parameter descriptor ("int32", "float32", ...); outside the enumeration "int32".
const char* wireTypeName(ast::ParamType type);

// The type of the global variable that carries the value: bool, int and enum are integers.
ast::VarType paramGlobalType(ast::ParamType type);

// Whether the editor widget fits the type: bool checkbox/switch, int and float number,
// enum select, string text.
bool isWidgetFor(ast::ParamType type, std::string_view widget);

}  // namespace stvcc::config
