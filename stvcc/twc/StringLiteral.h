// The value of a STRING token's text, its escapes decoded.
#pragma once

#include <string>
#include <string_view>

namespace stvcc::twc {

// The value of a STRING token's text: quotes removed and \" \\ \0 \n \r \t decoded; any other
// escape keeps its backslash. A text not enclosed in double quotes comes back unchanged.
std::string decodeStringLiteral(std::string_view text);

}  // namespace stvcc::twc
