// Configuration value rules: decimals, ranges, identifiers, parameter look-up, ROM size and float text.
#include "stvcc/config/ValueRules.h"

#include <charconv>
#include <limits>

#include "stvcc/config/TwcKeywords.h"

namespace stvcc::config {

// Leading zeros are accepted, so "007" gives 7.
std::optional<std::uint64_t> parseDecimal(std::string_view text) {
    if (text.empty()) return std::nullopt;
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Tested before multiplying, because unsigned overflow would wrap silently. At
        // 1844674407370955161 a next digit of 5 just reaches the maximum, and 6 is refused.
        if (value > (kMax - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

bool isParamIdInRange(std::uint64_t value) { return value >= 1 && value <= 4294967295ull; }

bool isRomKeyInRange(std::uint64_t value) { return value >= 1 && value <= 32; }

bool isStringSize(std::uint64_t value) { return value == 4 || value == 8 || value == 12 || value == 16; }

bool isTwcIdentifier(std::string_view text) {
    if (text.empty()) return false;
    if (text.front() >= '0' && text.front() <= '9') return false;
    for (const char c : text) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        if (!ok) return false;
    }
    // The keyword match is case-sensitive, so "goto" is refused but "Goto" is a valid identifier.
    return !twcKeywordIndex(text);
}

// Returns the first match as a pointer into the program's own list, so it must not outlive the
// program or a change to that list.
const ast::ParamDecl* findParam(const ast::Program& program, std::string_view symbol) {
    if (!program.config) return nullptr;
    for (const auto& param : program.config->params) {
        if (param.symbol == symbol) return &param;
    }
    return nullptr;
}

// A size set on a parameter that is not a string is ignored.
std::uint8_t romSize(const ast::ParamDecl& param) {
    if (param.type == ast::ParamType::String) return param.size.value_or(4);
    return 4;
}

std::string formatFloat32(float value) {
    // Negative zero also compares equal to 0.0f, so "-0" is never written.
    if (value == 0.0f) return "0";
    // printf's %.9g would follow the process locale's decimal point; the text goes into
    // descriptors and generated code, which must not depend on it.
    char buffer[64];
    // Nine significant digits are enough to tell any two 32-bit floats apart: 0.1f becomes
    // "0.100000001". to_chars writes no terminating zero, so the string is cut at written.ptr.
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value),
                                       std::chars_format::general, 9);
    return std::string(buffer, written.ptr);
}

}  // namespace stvcc::config
