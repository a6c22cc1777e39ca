// The two line endings of script text, the detection of a text's dominant one and its line break.
#pragma once

#include <cstdint>
#include <string_view>

namespace qorcc::domain {

enum class LineEnding : std::uint32_t {
    LF = 0,
    CRLF = 1,
};

// CRLF when at least one line feed follows a carriage return and such pairs are at least as many
// as bare line feeds; LF otherwise (lone carriage returns are not counted).
LineEnding detectDominantLineEnding(std::string_view text);

// "\n", or "\r\n" for CRLF.
std::string_view lineBreak(LineEnding ending);

}  // namespace qorcc::domain
