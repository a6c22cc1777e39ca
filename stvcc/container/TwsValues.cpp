// Container values as integers and floats, and the lowering of texts the reader compares.
#include "stvcc/container/TwsValues.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace stvcc::adapters {

// Turns JSON values into 32-bit integers and floats, and lowers ASCII text. The two value readers
// branch on the JSON type and answer 0 for what they cannot read, so a caller cannot tell a
// failure from a real zero. JSON numbers read as floats go through narrowToFloat, where a NaN
// fails both comparisons and reaches the final cast.
float narrowToFloat(double number) {
    // Out-of-range narrowing is undefined behaviour; the container's meaning is an infinity.
    if (number > static_cast<double>(std::numeric_limits<float>::max())) {
        return std::numeric_limits<float>::infinity();
    }
    if (number < -static_cast<double>(std::numeric_limits<float>::max())) {
        return -std::numeric_limits<float>::infinity();
    }
    return static_cast<float>(number);
}

std::string toLower(const std::string& text) {
    std::string lowered = text;
    for (char& c : lowered) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return lowered;
}

std::int32_t twsIntValue(const nlohmann::json& value) {
    if (value.is_number_float()) {
        // Adding 0.5 before the floor sends halves upward: 2.5 gives 3, and -2.5 gives -2.
        const double rounded = std::floor(value.get<double>() + 0.5);
        // Converting a double outside the 64-bit range is undefined, so it is refused first. The
        // upper bound is exclusive because 2^63 itself does not fit, while -2^63 does.
        if (!std::isfinite(rounded) || rounded < -9223372036854775808.0 || rounded >= 9223372036854775808.0) {
            return 0;
        }
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::int64_t>(rounded)));
    }
    // is_number_integer also holds for unsigned values, so these are taken first. The low 32 bits
    // are read as signed: 4294967295 becomes -1.
    if (value.is_number_unsigned()) {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(value.get<std::uint64_t>()));
    }
    if (value.is_number_integer()) {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(value.get<std::int64_t>()));
    }
    if (value.is_string()) {
        const std::string& text = value.get_ref<const std::string&>();
        // strtoll sets errno on overflow but never clears it; a leftover ERANGE would turn a good
        // number into 0.
        errno = 0;
        char* end = nullptr;
        const long long number = std::strtoll(text.c_str(), &end, 10);
        if (end == text.c_str() || errno == ERANGE) {
            return 0;
        }
        // "12 " still gives 12, but "12a" gives 0.
        for (const char* rest = end; *rest != '\0'; ++rest) {
            if (*rest != ' ' && *rest != '\t' && *rest != '\r' && *rest != '\n') {
                return 0;
            }
        }
        // A NUL inside the text ends strtoll early; what follows it is not blank.
        if (static_cast<std::size_t>(end - text.c_str()) < text.size() &&
            text.find('\0', static_cast<std::size_t>(end - text.c_str())) != std::string::npos) {
            return 0;
        }
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(number));
    }
    return 0;
}

float twsFloatValue(const nlohmann::json& value) {
    if (value.is_number()) {
        return narrowToFloat(value.get<double>());
    }
    if (value.is_string()) {
        const std::string& text = value.get_ref<const std::string&>();
        errno = 0;
        char* end = nullptr;
        const float number = std::strtof(text.c_str(), &end);
        if (end == text.c_str()) {
            return 0.0F;
        }
        // Only overflow is refused: "1e50" gives 0, while a text too small for a float keeps
        // whatever strtof returned.
        if (errno == ERANGE && std::isinf(number)) {
            return 0.0F;
        }
        return number;
    }
    return 0.0F;
}

}  // namespace stvcc::adapters
