#pragma once

#include <optional>
#include <string>

#include "stvcc/ast/Value.h"

namespace stvcc::adapters {

// JSON-quotes a text whose first byte would make it read as a reference, a list or a quoted
// string ($ @ # % [ "); any other text is returned unchanged. Invalid UTF-8 in a text that
// needs quoting raises nlohmann::json::type_error.
std::string quoteCfgString(const std::string& text);

// Inverse of quoteCfgString for a quoted text; no value when the text is not one JSON string.
std::optional<std::string> unquoteCfgString(const std::string& text);

// The graph's value text of a program value; `quoteStrings` applies quoteCfgString to a plain
// string (node and trigger parameters), floats are written with six decimals.
std::string cfgValueText(const ast::Value& value, bool quoteStrings);

// Initial values of float globals keep nine significant digits ("%.9g").
std::string cfgInitText(const ast::Value& value);

}  // namespace stvcc::adapters
