// Formatting floats as their shortest exact literal and parsing literals under the "C" locale.
#include "stvcc/FloatLiteral.h"

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale>
#include <locale.h>
#include <sstream>

namespace stvcc {

namespace {

// strtof follows LC_NUMERIC; convert under a private "C" locale so a host locale with a decimal
// comma cannot change what a literal means.
locale_t classicCLocale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof(float)) == 0; }

}  // namespace

std::optional<float> parseFloatLiteral(const std::string& text) {
    if (text.empty()) {
        return std::nullopt;
    }
    switch (text.front()) {
    case ' ': case '\t': case '\n': case '\v': case '\f': case '\r':
        return std::nullopt;
    default:
        break;
    }
    const char* begin = text.c_str();
    char* end = nullptr;
    const float value = strtof_l(begin, &end, classicCLocale());
    // An embedded NUL stops the conversion early, so it is refused like any other trailing byte.
    if (end != begin + text.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

std::string formatFloatLiteral(float value) {
    if (!std::isfinite(value)) {
        return "";
    }
    std::string text;
    for (int precision = 6; precision <= 9; ++precision) {
        std::ostringstream stream;
        stream.imbue(std::locale::classic());
        stream.precision(precision);
        stream << value;
        text = stream.str();
        std::optional<float> back = parseFloatLiteral(text);
        if (back && sameBits(*back, value)) {
            break;
        }
    }
    if (text.find_first_of(".eE") == std::string::npos) {
        text += ".0";
    }
    return text;
}

}  // namespace stvcc
