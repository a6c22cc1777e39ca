// Reads bounded and fixed-point numbers from text, writes fixed-point numbers, strips quoting.
#include "lib/Pexilane/utils/NumberText.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "lib/Pexilane/utils/SafeString.h"

namespace Pexilane {

// Works on a terminated copy because strtol has no length limit and the text need not end in NUL
// within `length`. With a null text, `end` is left untouched.
long strntol(const char* text, size_t length, const char** end, int base) {
    if (text == nullptr) {
        return 0;
    }
    if (end != nullptr) {
        *end = text;
    }
    size_t skip = 0;
    // Leading spaces are dropped before the size check, so they do not use up the 23 characters
    // that the copy can hold beside its terminator.
    while (skip < length && text[skip] == ' ') {
        ++skip;
    }
    const size_t remaining = length - skip;
    // Nothing left, or too much for the copy, gives 0 with `end` still at the start of the text.
    if (remaining == 0 || remaining > 23) {
        return 0;
    }
    char copy[24];
    std::memcpy(copy, text + skip, remaining);
    copy[remaining] = '\0';
    char* stop = nullptr;
    const long value = std::strtol(copy, &stop, base);
    // The stop position is carried over from the copy to the caller's text: for "  42x" with
    // length 5, skip is 2 and two digits are read, so `end` points at the x.
    if (end != nullptr) {
        *end = text + skip + (stop - copy);
    }
    return value;
}

int32_t StrToFixed(const char* text, unsigned decimals, const char** end) {
    if (end != nullptr) {
        *end = text;
    }
    if (text == nullptr || *text == '\0') {
        return 0;
    }
    // The scale is 10^decimals and fits int32_t up to 9 decimals.
    int32_t scale = 1;
    for (unsigned i = 0; i < decimals; ++i) {
        scale = static_cast<int32_t>(static_cast<uint32_t>(scale) * 10u);
    }
    char* stop = nullptr;
    const long integer = std::strtol(text, &stop, 10);
    if (stop == text) {
        return 0;
    }
    // The sign is looked up in the text because the integer part of "-0.5" is 0 and has lost it. A
    // minus sign counts only if it stands before the place where strtol stopped.
    const bool negative = std::strchr(text, '-') != nullptr && std::strchr(text, '-') < stop;
    const int sign = negative ? -1 : 1;
    int64_t result = static_cast<int64_t>(integer) * scale;
    const char* p = stop;
    if (*p != '.') {
        if (end != nullptr) {
            *end = p;
        }
        return static_cast<int32_t>(result);
    }
    ++p;
    // `unit` is the weight of the next decimal digit. For "1.23" with 2 decimals the result starts
    // at 100, then gains 2 * 10 and 3 * 1, giving 123. Missing digits count as zeros.
    int32_t unit = scale;
    unsigned taken = 0;
    while (taken < decimals && *p >= '0' && *p <= '9') {
        unit /= 10;
        result += sign * (*p - '0') * static_cast<int64_t>(unit);
        ++p;
        ++taken;
    }
    // Only a caller that passes `end` gets rounding by the first digit left over, and has the
    // remaining digits skipped: "1.239" with 2 decimals gives 124 with `end`, but 123 without it.
    if (end != nullptr) {
        if (*p >= '5' && *p <= '9') {
            result += sign * static_cast<int64_t>(unit);
        }
        while (*p >= '0' && *p <= '9') {
            ++p;
        }
        *end = p;
    }
    return static_cast<int32_t>(result);
}

void appendFixed(SafeString& string, int32_t value, unsigned decimals) {
    uint64_t scale = 1;
    for (unsigned i = 0; i < decimals; ++i) {
        scale *= 10;
    }
    // Widening before the negation lets the lowest int32_t value, which has no positive
    // counterpart in 32 bits, be written as well.
    const uint64_t magnitude = value < 0 ? static_cast<uint64_t>(-static_cast<int64_t>(value)) : static_cast<uint64_t>(value);
    // The sign is written on its own, since the integer part may be 0: -5 with 2 decimals becomes
    // -0.05.
    if (value < 0) {
        string.append('-');
    }
    string.appendNumber(magnitude / scale);
    if (decimals > 0) {
        string.append('.');
        char digits[32];
        // The fraction is padded with zeros to `decimals` digits: 105 with 2 decimals gives 1, the
        // point and 05, not 5.
        std::snprintf(digits, sizeof digits, "%0*llu", static_cast<int>(decimals),
                      static_cast<unsigned long long>(magnitude % scale));
        string.append(digits);
    }
}

void removeSpecSymb(char* text) {
    if (text == nullptr || text[0] != '"') {
        return;
    }
    char* out = text;
    // Reading starts one character ahead of writing and never falls behind, which is what lets the
    // text be rewritten in place.
    const char* in = text + 1;
    while (*in != '\0') {
        // An escaped quote loses its backslash and is then copied like an ordinary character. A
        // plain quote is dropped only as the very last character; one in the middle is kept.
        if (in[0] == '\\' && in[1] == '"') {
            ++in;
        } else if (in[0] == '"' && in[1] == '\0') {
            break;
        }
        *out++ = *in++;
    }
    *out = '\0';
}

} // namespace Pexilane
