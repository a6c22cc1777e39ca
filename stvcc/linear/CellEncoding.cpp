#include "stvcc/linear/CellEncoding.h"

#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale>
#include <sstream>

#include "stvcc/text/Cp1251.h"

namespace stvcc::linear {

VarType varTypeFromText(const std::string& typeText) {
    if (typeText == "float") return VarType::Float;
    if (typeText == "string") return VarType::String;
    if (typeText == "script") return VarType::Script;
    return VarType::Int;
}

void appendU16(Bytes& out, std::uint16_t value) {
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void appendU32(Bytes& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<std::uint8_t>((value >> shift) & 0xFF));
    }
}

namespace {

Bytes u32Bytes(std::uint32_t value) {
    Bytes out;
    appendU32(out, value);
    return out;
}

// The longest float prefix; no number or an overflow to infinity reads as 0.
float readFloatPrefix(const std::string& text) {
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    const float value = std::strtof(begin, &end);
    if (end == begin) return 0.0f;
    if (errno == ERANGE && std::isinf(value)) return 0.0f;
    return value;
}

}  // namespace

Result<std::int64_t, std::string> parseIntString(const std::string& text) {
    const bool hex = text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const char* begin = text.c_str() + (hex ? 2 : 0);
    const char* last = text.c_str() + text.size();
    // from_chars takes no "+" and no leading blanks; strtoll would, and the device text never has them.
    std::int64_t value = 0;
    std::from_chars_result read{};
    if (hex) {
        std::uint64_t magnitude = 0;
        read = std::from_chars(begin, last, magnitude, 16);
        if (read.ec == std::errc() && magnitude > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return Result<std::int64_t, std::string>("'" + text + "' is out of range");
        }
        value = static_cast<std::int64_t>(magnitude);
    } else {
        read = std::from_chars(begin, last, value, 10);
    }
    if (read.ec == std::errc::invalid_argument) return Result<std::int64_t, std::string>("'" + text + "' is not a number");
    if (read.ec == std::errc::result_out_of_range) return Result<std::int64_t, std::string>("'" + text + "' is out of range");
    if (read.ptr != last) {
        return Result<std::int64_t, std::string>(hex ? std::string("Trailing characters after hex number")
                                                     : std::string("Trailing characters after number"));
    }
    return Result<std::int64_t, std::string>::ok(value);
}

Result<Bytes, std::string> encodeVariableValue(const std::string& text, const std::string& typeText) {
    if (typeText == "int") {
        std::int32_t value = 0;
        const char* last = text.c_str() + text.size();
        const auto read = std::from_chars(text.c_str(), last, value, 10);
        if (read.ec != std::errc() || read.ptr != last) {
            return Result<Bytes, std::string>("integer value '" + text + "' is not a whole 32-bit number");
        }
        return Result<Bytes, std::string>::ok(u32Bytes(static_cast<std::uint32_t>(value)));
    }
    if (typeText == "float") {
        return Result<Bytes, std::string>::ok(u32Bytes(std::bit_cast<std::uint32_t>(readFloatPrefix(text))));
    }
    if (typeText == "string") {
        Bytes out = utf8ToCp1251(text);
        out.push_back(0);
        while (out.size() % 4 != 0) out.push_back(0);
        return Result<Bytes, std::string>::ok(std::move(out));
    }
    return Result<Bytes, std::string>::ok(Bytes(text.begin(), text.end()));
}

std::string floatKey(float value) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << value;
    return out.str();
}

}  // namespace stvcc::linear
