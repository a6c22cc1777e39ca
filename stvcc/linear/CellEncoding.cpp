// Table cell bytes of value texts, the integer and float readings they use, and little-endian writes.
#include "stvcc/linear/CellEncoding.h"

#include <bit>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale>
#include <sstream>

#include "stvcc/cfg/CfgValueText.h"
#include "stvcc/text/Cp1251.h"

namespace stvcc::adapters {

using linear::VarType;

// Turns the texts of program values into the bytes that table cells hold, and reads numbers and
// quoted strings out of such texts. The type text picks the encoding, so a caller pairs
// varTypeFromText for the cell's tag with encodeVariableValue for its bytes. Whole-number reading
// is strict and shared: readWholeDecimal serves both the int cells and parseIntString. Float
// reading is lenient and takes a prefix. Failures come back as a Result message or an empty
// optional, and nothing is kept between calls.
VarType varTypeFromText(const std::string& typeText) {
    if (typeText == "float") return VarType::Float;
    if (typeText == "string") return VarType::String;
    if (typeText == "script") return VarType::Script;
    return VarType::Int;
}

namespace {

Bytes u32Bytes(std::uint32_t value) {
    Bytes out;
    writeU32(out, value);
    return out;
}

// The longest float prefix; no number or an overflow to infinity reads as 0.
float readFloatPrefix(const std::string& text) {
    const char* begin = text.c_str();
    char* end = nullptr;
    // strtof sets errno only on failure, so an old ERANGE must be cleared first. Underflow can set
    // ERANGE too; the isinf test below keeps such tiny results and turns only overflow into 0.
    errno = 0;
    const float value = std::strtof(begin, &end);
    if (end == begin) return 0.0f;
    if (errno == ERANGE && std::isinf(value)) return 0.0f;
    return value;
}

}  // namespace

std::optional<std::int64_t> readWholeDecimal(std::string_view text) {
    // Nothing may follow the digits.
    std::size_t end = 0;
    const auto value = readLeadingDecimal(text, &end);
    return value && end == text.size() ? value : std::nullopt;
}

Result<std::int64_t, std::string> parseIntString(std::string_view text) {
    using Out = Result<std::int64_t, std::string>;
    const bool hex = text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    if (hex) {
        const char* begin = text.data() + 2;
        const char* last = text.data() + text.size();
        std::uint64_t magnitude = 0;
        const auto read = std::from_chars(begin, last, magnitude, 16);
        if (read.ec == std::errc::invalid_argument) return Out("'" + std::string(text) + "' is not a number");
        // Range is tested before trailing characters, so an oversized number followed by junk
        // reports the range. The largest hex accepted is 0x7FFFFFFFFFFFFFFF: a set top bit is
        // refused, not read as a negative number.
        if (read.ec == std::errc::result_out_of_range ||
            magnitude > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return Out("'" + std::string(text) + "' is out of range");
        }
        if (read.ptr != last) return Out(std::string("Trailing characters after hex number"));
        return Out::ok(static_cast<std::int64_t>(magnitude));
    }
    if (auto value = readWholeDecimal(text)) return Out::ok(*value);
    // Tell the three ways a decimal text can fail apart, for the message.
    std::size_t start = 0;
    while (start < text.size() && std::isspace(static_cast<unsigned char>(text[start]))) ++start;
    if (start < text.size() && (text[start] == '+' || text[start] == '-')) ++start;
    std::size_t end = start;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
    if (end == start) return Out("'" + std::string(text) + "' is not a number");
    if (end != text.size()) return Out(std::string("Trailing characters after number"));
    // The digits run to the end of the text, yet readWholeDecimal refused it, so only the size of
    // the number can be at fault.
    return Out("'" + std::string(text) + "' is out of range");
}

Result<Bytes, std::string> encodeVariableValue(const std::string& text, const std::string& typeText) {
    if (typeText == "int") {
        const auto value = readWholeDecimal(text);
        if (!value || *value < std::numeric_limits<std::int32_t>::min() || *value > std::numeric_limits<std::int32_t>::max()) {
            return Result<Bytes, std::string>("integer value '" + text + "' is not a whole 32-bit number");
        }
        // The bit pattern is kept through the unsigned type: -1 becomes FF FF FF FF and 258
        // becomes 02 01 00 00.
        return Result<Bytes, std::string>::ok(u32Bytes(static_cast<std::uint32_t>(static_cast<std::int32_t>(*value))));
    }
    if (typeText == "float") {
        return Result<Bytes, std::string>::ok(u32Bytes(std::bit_cast<std::uint32_t>(readFloatPrefix(text))));
    }
    if (typeText == "string") {
        Bytes out = utf8ToCp1251(text);
        // The terminator goes in before the padding and counts toward the multiple of 4: "abc"
        // takes 4 bytes, "abcd" takes 8.
        out.push_back(0);
        while (out.size() % 4 != 0) out.push_back(0);
        return Result<Bytes, std::string>::ok(std::move(out));
    }
    return Result<Bytes, std::string>::ok(Bytes(text.begin(), text.end()));
}

QuotedText::QuotedText(std::string_view value) {
    if (value.size() < 2 || value.front() != '"' || value.back() != '"') return;
    const std::string_view inside(value.data() + 1, value.size() - 2);
    bool plain = true;
    for (const char c : inside) {
        // Bytes from 0x80 up fail one of the first two tests whether char is signed or not, so
        // non-ASCII text goes to the full reading.
        if (c < 0x20 || c > 0x7E || c == '"' || c == '\\') {
            plain = false;
            break;
        }
    }
    if (plain) {
        m_quoted = true;
        // This view points into the caller's characters, which must outlive the object.
        m_text = inside;
        return;
    }
    if (auto decoded = unquoteCfgString(std::string(value))) {
        m_quoted = true;
        m_decoded = std::move(*decoded);
        // The view is taken after the move, from this object's own string. A copied view would
        // still point into the source object, which is why copying is deleted.
        m_text = m_decoded;
    }
}

std::string floatKey(float value) {
    std::ostringstream out;
    // A global locale could change the decimal point or group digits, and the same number would
    // then get another key. Six digits are kept, so 1234567 and 1234568 share "1.23457e+06".
    out.imbue(std::locale::classic());
    out << value;
    return out.str();
}

}  // namespace stvcc::adapters
