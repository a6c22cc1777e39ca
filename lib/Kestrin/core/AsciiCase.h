// ASCII-only lower-casing of a byte, for comparing names byte by byte.
#pragma once

namespace kestrin {

// Only A-Z fold: names are compared byte by byte, whatever encoding the caller used.
constexpr char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace kestrin
