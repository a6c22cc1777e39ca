// The locale-independent value texts shared by the canonical text, the descriptor and the scripts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "stvcc/ast/Program.h"

// The value texts every artifact of a configuration section shares: the canonical text, the
// descriptor and the generated scripts. None of them depends on the process locale.
namespace stvcc::config {

// A value as a 32-bit integer: an integer unchanged, a float truncated toward zero when it lies in
// [-2147483648, 2147483648) and -2147483648 otherwise, anything else 0.
std::int32_t integerBound(const ast::Value& value);

// A value as a 32-bit float: a float unchanged, an integer converted, anything else 0.
float floatBound(const ast::Value& value);

// The number text of a value for a parameter of the given type: "%.9g" of its float bound for a
// float parameter ("0" for either zero), the decimal integer bound for every other type.
std::string numberText(const ast::Value& value, ast::ParamType type);

// A text as a compact JSON string: quotation mark, backslash and control characters escaped,
// everything else kept as it is, invalid UTF-8 replaced by U+FFFD.
std::string jsonText(const std::string& text);

// The parameters by ascending id: the order of the canonical text and of the script positions.
std::vector<const ast::ParamDecl*> paramsById(const ast::ConfigDecl& section);

// The script id as 32 lower-case hex digits.
std::string scriptIdHex(const ast::ConfigDecl& section);

}  // namespace stvcc::config
