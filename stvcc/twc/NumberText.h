// Texts of NUMBER tokens: which are floats, which are malformed, and their integer values.
#pragma once

#include <cstdint>
#include <string_view>

namespace stvcc::twc {

// Texts of NUMBER tokens: decimal with optional fraction and exponent, or 0b/0o/0x prefixed.

// A prefixed integer (three or more characters, "0" then one of xXbBoO) is never a float;
// otherwise the text is a float when it holds ".", "e" or "E".
bool isFloatText(std::string_view text);

// The lexer keeps these as NUMBER tokens but they denote no value: a prefix without digits
// ("0x") or an exponent without digits ("1e", "2E+").
bool isMalformedNumberText(std::string_view text);

// A prefixed text as an unsigned value of at most 32 bits (up to 2^31 after a minus), or a
// decimal text within the signed 32-bit range; the result wraps to a 32-bit cell. Throws
// std::out_of_range beyond those limits.
std::int32_t parseIntegerLiteral(std::string_view text, bool negative);

}  // namespace stvcc::twc
