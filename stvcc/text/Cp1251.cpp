// UTF-8 to Windows-1251: the code page's table and the conversion.
#include "stvcc/text/Cp1251.h"

#include <array>
#include <cstddef>

namespace stvcc {

namespace {

// Code points of bytes 0x80..0xFF in byte order. 0x98 is unassigned; 0 never matches a decoded
// multi-byte character, so nothing maps to it.
constexpr std::array<std::uint16_t, 128> kUpperHalf = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 0x80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 0x88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 0x90
    0x0000, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 0x98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // 0xA0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // 0xA8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // 0xB0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // 0xB8
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,  // 0xC0
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,  // 0xC8
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,  // 0xD0
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,  // 0xD8
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,  // 0xE0
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,  // 0xE8
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,  // 0xF0
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,  // 0xF8
};

// PassThrough covers both ASCII and bytes of malformed UTF-8; a caller that must tell them apart
// tests whether the byte is below 0x80.
enum class UnitOutcome { PassThrough, Mapped, Unmapped, Supplementary };

// What one decoding step found. The length is the number of input bytes used and is at least 1, so
// the conversion loops always advance. The byte has meaning only for PassThrough and Mapped.
struct Cp1251Unit {
    std::size_t length = 1;
    UnitOutcome outcome = UnitOutcome::PassThrough;
    std::uint8_t byte = 0;
};

bool isContinuation(unsigned char b) { return b >= 0x80 && b <= 0xBF; }

// Decodes the unit that starts at pos, which must be inside the text. Each failed check returns
// passThrough with length 1, so only the lead byte is used up and the next byte is examined as a
// lead of its own.
Cp1251Unit decodeCp1251Unit(const std::string& text, std::size_t pos) {
    const auto lead = static_cast<unsigned char>(text[pos]);
    const Cp1251Unit passThrough{1, UnitOutcome::PassThrough, lead};

    std::size_t length = 0;
    std::uint32_t value = 0;
    // Leads 0xC0 and 0xC1 could only begin overlong forms and those above 0xF4 only values past
    // U+10FFFF, so they fall to the last branch together with ASCII and stray continuation bytes.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07u;
    } else {
        return passThrough;
    }

    // A sequence cut off by the end of the text is malformed; testing this first keeps the loop
    // below within the text.
    if (text.size() - pos < length) return passThrough;
    for (std::size_t i = 1; i < length; ++i) {
        const auto b = static_cast<unsigned char>(text[pos + i]);
        if (!isContinuation(b)) return passThrough;
        // Each continuation byte adds six bits: 0xD0 0x96 gives 0x10, then 0x416, which the table
        // holds at index 0x46, so the result is byte 0xC6.
        value = (value << 6) | (b & 0x3Fu);
    }
    // Refuses overlong forms, such as 0xE0 0x80 0x80 for zero, and the UTF-16 surrogates, which
    // UTF-8 may not encode.
    if (length == 3 && (value < 0x800 || (value >= 0xD800 && value <= 0xDFFF))) return passThrough;
    if (length == 4 && (value < 0x10000 || value > 0x10FFFF)) return passThrough;
    // The table holds 16-bit values, so nothing above U+FFFF can match, and the separate outcome
    // lets utf8ToCp1251 write two question marks.
    if (value > 0xFFFF) return {length, UnitOutcome::Supplementary, 0};

    for (std::size_t k = 0; k < kUpperHalf.size(); ++k) {
        if (kUpperHalf[k] == value) return {length, UnitOutcome::Mapped, static_cast<std::uint8_t>(0x80 + k)};
    }
    return {length, UnitOutcome::Unmapped, 0};
}

}  // namespace

std::vector<std::uint8_t> utf8ToCp1251(const std::string& text) {
    std::vector<std::uint8_t> out;
    // Enough for the whole result: no unit writes more bytes than it reads, even a four-byte
    // character with its two question marks.
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        const Cp1251Unit unit = decodeCp1251Unit(text, pos);
        switch (unit.outcome) {
            case UnitOutcome::PassThrough:
            case UnitOutcome::Mapped: out.push_back(unit.byte); break;
            case UnitOutcome::Unmapped: out.push_back('?'); break;
            case UnitOutcome::Supplementary:
                out.push_back('?');
                out.push_back('?');
                break;
        }
        pos += unit.length;
    }
    return out;
}

std::optional<std::vector<std::uint8_t>> tryUtf8ToCp1251(const std::string& text) {
    std::vector<std::uint8_t> out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        const Cp1251Unit unit = decodeCp1251Unit(text, pos);
        // A passed-through byte of 0x80 or more comes from malformed UTF-8, so it ends the strict
        // conversion just as an unmapped character does.
        const bool exact = unit.outcome == UnitOutcome::Mapped ||
                           (unit.outcome == UnitOutcome::PassThrough && unit.byte < 0x80);
        if (!exact) return std::nullopt;
        out.push_back(unit.byte);
        pos += unit.length;
    }
    return out;
}

}  // namespace stvcc
