// Texts of NUMBER tokens: which are floats, which are malformed, and their integer values.
#include "stvcc/twc/NumberText.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace stvcc::twc {

namespace {

// The base a prefix names, or 0 for none. A bare "0x" also gives 16, so callers check the length
// to know whether anything follows the prefix.
int prefixBase(std::string_view text) {
    if (text.size() < 2 || text[0] != '0') return 0;
    switch (text[1]) {
        case 'b': case 'B': return 2;
        case 'o': case 'O': return 8;
        case 'x': case 'X': return 16;
        default: return 0;
    }
}

int digitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    // Larger than every base, so the one test digit >= base refuses both foreign characters and
    // digits too high for the base, such as "2" after "0b".
    return 99;
}

}  // namespace

bool isFloatText(std::string_view text) {
    if (text.empty()) return false;
    // Must come before the search for "e", which is also a hexadecimal digit: "0x1E" is an
    // integer.
    if (text.size() >= 3 && prefixBase(text) != 0) return false;
    return text.find_first_of(".eE") != std::string_view::npos;
}

bool isMalformedNumberText(std::string_view text) {
    if (text.size() == 2 && prefixBase(text) != 0) return true;
    if (prefixBase(text) != 0) return false;
    const auto e = text.find_first_of("eE");
    if (e == std::string_view::npos) return false;
    // For "2E+" the exponent letter is at 1, the sign moves digits to 3, and that equals the
    // length, so no digit follows.
    std::size_t digits = e + 1;
    if (digits < text.size() && (text[digits] == '+' || text[digits] == '-')) ++digits;
    return digits >= text.size();
}

std::int32_t parseIntegerLiteral(std::string_view text, bool negative) {
    const int base = prefixBase(text);
    if (text.size() >= 3 && base != 0) {
        // The limit is tested after each digit, so value is at most 0xFFFFFFFF before the next
        // multiplication and the 64-bit arithmetic cannot overflow.
        const std::uint64_t limit = negative ? 0x80000000ull : 0xFFFFFFFFull;
        std::uint64_t value = 0;
        for (std::size_t i = 2; i < text.size(); ++i) {
            const int digit = digitValue(text[i]);
            if (digit >= base) throw std::invalid_argument("invalid digit in integer literal");
            value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
            if (value > limit) throw std::out_of_range("integer literal exceeds the cell range");
        }
        // Two's complement negation cut to 32 bits: 1 becomes 0xFFFFFFFF, the cell -1, and
        // 0x80000000 stays itself, the lowest cell. Without a minus, 0xFFFFFFFF also ends as -1.
        if (negative) value = (~value + 1) & 0xFFFFFFFFull;
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
    }
    // Up to nine decimal digits always fit: the usual literal is read without the library's parse.
    if (!text.empty() && text.size() <= 9 &&
        std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        std::int32_t value = 0;
        for (const char c : text) value = value * 10 + (c - '0');
        return negative ? -value : value;
    }
    // The minus is parsed with the digits so that -2147483648 passes the range test, while
    // 2147483648 without it throws.
    std::string decimal = negative ? "-" : "";
    decimal.append(text);
    std::size_t used = 0;
    const long long value = std::stoll(decimal, &used, 10);
    if (value < INT32_MIN || value > INT32_MAX) throw std::out_of_range("integer literal out of range");
    return static_cast<std::int32_t>(value);
}

}  // namespace stvcc::twc
