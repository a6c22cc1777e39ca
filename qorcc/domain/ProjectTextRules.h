// Declares the tests on project texts: UUID form, control characters and plain file names.
#pragma once

#include <optional>
#include <string_view>

namespace qorcc::domain {

// 36 characters: hexadecimal digits of either case grouped 8-4-4-4-12 by "-".
bool isUuidText(std::string_view text);

// The first byte below 0x20 or equal to 0x7F, if any: such a byte would end a line of script
// source or a comment in the middle of a value.
std::optional<unsigned char> firstControlCharacter(std::string_view text);

// A text that names one file inside a folder and nothing else: not empty, not "." or "..", and
// free of "/" and control characters (NUL among them).
bool isPlainFileName(std::string_view text);

inline bool isControlCharacter(unsigned char byte) {
    return byte < 0x20 || byte == 0x7F;
}

}  // namespace qorcc::domain
