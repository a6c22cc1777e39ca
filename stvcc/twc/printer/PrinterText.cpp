// Text pieces every printer writes: indentation, quoted texts and editor placements.
#include "stvcc/twc/printer/PrinterText.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>

namespace stvcc::twc {

namespace {

// Editor coordinates are written as whole numbers; beyond the 32-bit range they are held at its
// ends, and a coordinate that is no number at all is written as 0.
std::int32_t truncatedCoordinate(double value) {
    if (std::isnan(value)) return 0;
    if (value <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) {
        return std::numeric_limits<std::int32_t>::min();
    }
    if (value >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
        return std::numeric_limits<std::int32_t>::max();
    }
    return static_cast<std::int32_t>(value);
}

}  // namespace

void printUiAnnotation(std::ostringstream& out, const ast::UiMetadata& ui, int indent) {
    writeIndent(out, indent);
    // The id comes from a container or an editor graph; quoted with escapes it cannot end the
    // literal early or break the line.
    out << "@ui(id: ";
    printString(out, ui.id);
    // Written as text rather than through the stream's number formatting: every action has a
    // placement, and the stream's locale machinery costs more than the line.
    if (ui.x && ui.y) {
        out << ", x: " << std::to_string(truncatedCoordinate(*ui.x)) << ", y: "
            << std::to_string(truncatedCoordinate(*ui.y));
    }
    out << ")\n";
}

void writeIndent(std::ostringstream& out, int n) {
    // In runs rather than a character at a time: every line of a program starts with one.
    static constexpr std::string_view SPACES = "                                ";
    for (int left = n; left > 0; left -= static_cast<int>(SPACES.size())) {
        out.write(SPACES.data(), std::min<std::streamsize>(left, SPACES.size()));
    }
}

void printString(std::ostringstream& out, const std::string& text) {
    out << '"';
    // Characters that need no escape go out in runs.
    std::size_t plain = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char* escape = nullptr;
        switch (text[at]) {
            case '\0': escape = "\\0"; break;
            case '\t': escape = "\\t"; break;
            case '\n': escape = "\\n"; break;
            case '\r': escape = "\\r"; break;
            case '"': escape = "\\\""; break;
            case '\\': escape = "\\\\"; break;
            default: continue;
        }
        out.write(text.data() + plain, static_cast<std::streamsize>(at - plain)) << escape;
        plain = at + 1;
    }
    out.write(text.data() + plain, static_cast<std::streamsize>(text.size() - plain)) << '"';
}

}  // namespace stvcc::twc
