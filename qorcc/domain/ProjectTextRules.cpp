// Tests on project texts: UUID form, control characters and plain file names.
#include "qorcc/domain/ProjectTextRules.h"

namespace qorcc::domain {

namespace {

// 32 digits and 4 dashes.
constexpr std::size_t kUuidLength = 36;

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Offsets follow from the groups: 8 digits, then 8 + 1 + 4 = 13, 18 and 23, which leaves 12 digits
// at 24 to 35.
bool isDashPosition(std::size_t i) {
    return i == 8 || i == 13 || i == 18 || i == 23;
}

}  // namespace

// Checks the form alone; version and variant digits may hold any value.
bool isUuidText(std::string_view text) {
    if (text.size() != kUuidLength) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (isDashPosition(i) ? text[i] != '-' : !isHexDigit(text[i])) return false;
    }
    return true;
}

std::optional<unsigned char> firstControlCharacter(std::string_view text) {
    for (char c : text) {
        // Bytes from 0x80 up are not control characters here, so UTF-8 text passes.
        if (isControlCharacter(static_cast<unsigned char>(c))) return static_cast<unsigned char>(c);
    }
    return std::nullopt;
}

bool isPlainFileName(std::string_view text) {
    // Only these exact names are refused; "..a" passes.
    if (text.empty() || text == "." || text == "..") return false;
    for (char c : text) {
        if (c == '/' || isControlCharacter(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

}  // namespace qorcc::domain
