// Small rules of configuration values: decimals, id and size ranges, identifiers, ROM size, float text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "stvcc/ast/Program.h"

namespace stvcc::config {

// Decimal digits only (no sign, blank or prefix), fitting an unsigned 64-bit value.
std::optional<std::uint64_t> parseDecimal(std::string_view text);

bool isParamIdInRange(std::uint64_t value);  // 1..4294967295
bool isRomKeyInRange(std::uint64_t value);   // 1..32
bool isStringSize(std::uint64_t value);      // 4, 8, 12 or 16

// ASCII letters, digits and "_", not starting with a digit, and no keyword of the program text.
bool isTwcIdentifier(std::string_view text);

// The parameter of that symbol in the program's configuration section, or null.
const ast::ParamDecl* findParam(const ast::Program& program, std::string_view symbol);

// ROM bytes the parameter occupies: a string its size (4 when absent), everything else 4.
std::uint8_t romSize(const ast::ParamDecl& param);

// "0" for either zero, otherwise "%.9g" of the value widened to double, whatever the locale.
std::string formatFloat32(float value);

}  // namespace stvcc::config
