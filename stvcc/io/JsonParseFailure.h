// Why JSON text does not parse, in words for the file's author, with line and column.
#pragma once

#include <string>
#include <string_view>

namespace stvcc::io {

// Why JSON text does not parse, in words for the author of the file and with the line and column
// where the parser stopped: "syntax error at line 3, column 7", "the text ends at line 9, column 1
// before the JSON value does", "the number 1e999 at line 2, column 10 is out of range". Empty when
// the text parses (comments are not allowed). The JSON library's own messages name its internals,
// so none of their text is passed on.
std::string jsonParseFailure(std::string_view text);

}  // namespace stvcc::io
