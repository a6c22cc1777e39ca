// The reserved words of program text and the look-up of a word among them.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace stvcc::config {

// The reserved words of program text, in the order of the lexer's keyword token kinds. Kept here,
// below the lexer, so that the name rules can refuse a keyword without depending on the lexer.
inline constexpr std::array<std::string_view, 22> TWC_KEYWORDS = {
    "program", "chain", "page",   "on",     "if",         "else",   "while", "do",
    "true",    "false", "null",   "break",  "continue",   "finish", "return",
    "wait_until", "import", "as", "const",  "int",        "float",  "goto",
};

// The keyword's position in TWC_KEYWORDS (exact, case-sensitive match), or nothing.
std::optional<std::size_t> twcKeywordIndex(std::string_view word);

}  // namespace stvcc::config
