// The value texts of graph parameters: writing program values, quoting strings, reading leading integers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "stvcc/ast/Value.h"

namespace stvcc::adapters {

// JSON-quotes a text whose first byte would make it read as a reference, a list or a quoted
// string ($ @ # % [ "); any other text is returned unchanged. Invalid UTF-8 in a text that
// needs quoting throws json::NotUtf8Error.
std::string quoteCfgString(const std::string& text);

// Inverse of quoteCfgString for a quoted text; no value when the text is not one JSON string.
std::optional<std::string> unquoteCfgString(const std::string& text);

// The graph's value text of a program value; `quoteStrings` applies quoteCfgString to a plain
// string (node and trigger parameters), floats are written with six decimals.
std::string cfgValueText(const ast::Value& value, bool quoteStrings);
// The same text added to the end of `out`.
void appendCfgValueText(std::string& out, const ast::Value& value, bool quoteStrings);

// The signed 64-bit decimal at the start of a value text, read as strtoll reads it: leading
// blanks, one sign, the digits. `end`, when given, gets the place after the digits. None when there
// are no digits or the number passes 64 bits.
std::optional<std::int64_t> readLeadingDecimal(std::string_view text, std::size_t* end = nullptr);

// Initial values of float globals keep nine significant digits ("%.9g").
std::string cfgInitText(const ast::Value& value);

}  // namespace stvcc::adapters
