// The one locale-independent text form of 32-bit floats: formatting and parsing float literals.
#pragma once

#include <optional>
#include <string>

namespace stvcc {

// The one text form of 32-bit float values: the shortest of 6..9 significant digits that reads
// back to the same bits, always marked as a float ("1.0", "1e+06"); empty for inf and NaN.
// Independent of the process locale.
std::string formatFloatLiteral(float value);

// The finite float spelled by the whole text (C syntax, hexadecimal floats included), or nothing.
// Leading or trailing blanks, suffixes, inf and nan are refused; underflow reads as 0 or a subnormal.
std::optional<float> parseFloatLiteral(const std::string& text);

}  // namespace stvcc
