// Parsing and formatting script ids, and the all-zero check.
#include "stvcc/config/ScriptId.h"

#include <algorithm>

namespace stvcc::config {

namespace {

// Returns -1 for anything but a hex digit, so callers can test the sign.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Indexes into the 36-character form, counting the hyphens already passed: after the one at 8 come
// four digits, so the next is at 13.
bool isHyphenPosition(std::size_t i) { return i == 8 || i == 13 || i == 18 || i == 23; }

}  // namespace

// Both forms are reduced to 32 digits first (36 characters less 4 hyphens), which keeps the index
// 2 * i + 1 below in bounds.
std::optional<ScriptId> parseScriptId(std::string_view text) {
    std::string digits;
    if (text.size() == 32) {
        digits = std::string(text);
    } else if (text.size() == 36) {
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (isHyphenPosition(i)) {
                if (text[i] != '-') return std::nullopt;
            } else {
                digits.push_back(text[i]);
            }
        }
    } else {
        return std::nullopt;
    }
    ScriptId id{};
    for (std::size_t i = 0; i < id.size(); ++i) {
        const int high = hexValue(digits[2 * i]);
        const int low = hexValue(digits[2 * i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        // For example "3F" gives 3 * 16 + 15 = 63.
        id[i] = static_cast<std::uint8_t>(high * 16 + low);
    }
    return id;
}

std::string formatScriptId(const ScriptId& id) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(36);
    for (const std::uint8_t byte : id) {
        for (const int nibble : {byte >> 4, byte & 0x0F}) {
            // Tests the length written so far, so the first hyphen goes in after eight digits; the
            // length is then 9 and no second one follows.
            if (isHyphenPosition(out.size())) out.push_back('-');
            out.push_back(kHex[nibble]);
        }
    }
    return out;
}

bool isZeroScriptId(const ScriptId& id) {
    return std::all_of(id.begin(), id.end(), [](std::uint8_t b) { return b == 0; });
}

}  // namespace stvcc::config
