// Comparing names by case-folded UTF-16 code units: lenient UTF-8 decoding, folding and sort keys.
#include "stvcc/VariableNameOrder.h"

#include <algorithm>
#include <cstdint>

#include "stvcc/detail/CaseFoldRanges.h"

namespace stvcc {

namespace detail {

// Turns UTF-8 names into case-folded UTF-16 text and orders names by comparing that text.
// foldedUtf16 takes code points one by one from decodeAt, which moves the position on, and passes
// each through foldCodePoint. That search finds the first range whose last code point is not below
// the input, so the table must be sorted by last. Code points outside the range or off its stride
// stay unchanged: with first 0x100 and stride 2, 0x102 moves by delta and 0x101 does not.
std::int32_t foldCodePoint(std::int32_t codePoint) {
    const auto row = std::lower_bound(caseFoldRanges.begin(), caseFoldRanges.end(), codePoint,
                                      [](const CaseFoldRange& r, std::int32_t c) { return r.last < c; });
    if (row == caseFoldRanges.end() || codePoint < row->first || (codePoint - row->first) % row->stride != 0) {
        return codePoint;
    }
    return codePoint + row->delta;
}

namespace {

constexpr std::int32_t REPLACEMENT = 0xFFFD;

// Decodes the code point at `pos` and advances past it; a broken sequence consumes its lead only.
std::int32_t decodeAt(std::string_view text, std::size_t& pos) {
    const auto lead = static_cast<std::uint8_t>(text[pos]);
    if (lead < 0x80) {
        ++pos;
        return lead;
    }
    std::size_t length = 0;
    std::int32_t value = 0;
    std::int32_t lowest = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, value = lead & 0x1F, lowest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, value = lead & 0x0F, lowest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, value = lead & 0x07, lowest = 0x10000;
    } else {
        // Reached by stray continuation bytes, by C0 and C1, which could only begin overlong
        // forms, and by leads above F4, which would pass 0x10FFFF.
        ++pos;
        return REPLACEMENT;
    }
    if (text.size() - pos < length) {
        ++pos;
        return REPLACEMENT;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<std::uint8_t>(text[pos + i]);
        if ((next & 0xC0) != 0x80) {
            ++pos;
            return REPLACEMENT;
        }
        value = (value << 6) | (next & 0x3F);
    }
    // The lead and continuation checks alone let these through: E0 80 80 decodes to 0, below the
    // lowest value that needs three bytes.
    if (value < lowest || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF) {
        ++pos;
        return REPLACEMENT;
    }
    pos += length;
    return value;
}

}  // namespace

std::u16string foldedUtf16(std::string_view utf8) {
    std::u16string out;
    out.reserve(utf8.size());
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        const std::int32_t c = foldCodePoint(decodeAt(utf8, pos));
        if (c <= 0xFFFF) {
            out.push_back(static_cast<char16_t>(c));
        } else {
            // Splits into a surrogate pair: 0x10428 gives D801 DC28. The low half needs no
            // subtraction because 0x10000 has its low ten bits clear.
            out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        }
    }
    return out;
}

}  // namespace detail

std::u16string variableNameKey(std::string_view name) { return detail::foldedUtf16(name); }

bool variableNameLess(std::string_view a, std::string_view b) {
    // char16_t compares as unsigned, so this is the code-unit order with "shorter prefix first".
    return variableNameKey(a) < variableNameKey(b);
}

}  // namespace stvcc
