// Table cell bytes of value texts, the integer and float readings they use, and little-endian writes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "stvcc/Result.h"
#include "stvcc/linear/LinearProgram.h"

namespace stvcc::adapters {

using Bytes = std::vector<std::uint8_t>;

// "int", "float", "string", "script"; any other text is Int.
linear::VarType varTypeFromText(const std::string& typeText);

// The bytes of one table cell for a value text of the given type text:
//   int    - the whole text as a decimal 32-bit integer, 4 bytes little-endian;
//   float  - the text read as a binary32 (unreadable or overflowing text gives 0), 4 bytes;
//   string - Windows-1251, a terminating zero, zero padding to a multiple of 4;
//   other  - the text's bytes unchanged.
// Integer text that does not read whole or does not fit 32 bits is refused: writing a prefix or 0
// would put a different value on the device than the program holds.
Result<Bytes, std::string> encodeVariableValue(const std::string& text, const std::string& typeText);

// A whole decimal integer text within signed 64 bits: leading blanks and one sign allowed, nothing
// after the digits. None for anything else.
std::optional<std::int64_t> readWholeDecimal(std::string_view text);

// A whole integer text: "0x"/"0X" hexadecimal, or decimal as readWholeDecimal takes it.
// Messages: "Trailing characters after hex number", "Trailing characters after number", and
// "'<text>' is not a number" / "'<text>' is out of range".
Result<std::int64_t, std::string> parseIntString(std::string_view text);

// The six-significant-digit text of a float, as a default-formatted stream writes it ("1.5", "2",
// "1e+06"). Numeric literals are keyed by it.
std::string floatKey(float value);

// The text of a quoted value as unquoteCfgString reads it. When the quotes hold only printable
// ASCII without quotes or backslashes, which is nearly always, the text is the value's own bytes
// between the quotes and is viewed in place; anything else goes through the full reading.
class QuotedText {
public:
    explicit QuotedText(std::string_view value);
    QuotedText(const QuotedText&) = delete;
    QuotedText& operator=(const QuotedText&) = delete;

    // Whether the value is a quoted text.
    explicit operator bool() const { return m_quoted; }
    std::string_view operator*() const { return m_text; }

private:
    bool m_quoted = false;
    std::string_view m_text;
    std::string m_decoded;  // the text, when it had to be decoded
};

// Little-endian, appended; inline, as the image writer calls them for every word.
inline void writeU16(Bytes& out, std::uint16_t value) {
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

inline void writeU32(Bytes& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>((value >> shift) & 0xFF));
}

}  // namespace stvcc::adapters
