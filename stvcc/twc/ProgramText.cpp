// The test for bytes no program text holds, following the lexer's string literals.
#include "stvcc/twc/ProgramText.h"

#include <cstdint>

namespace stvcc::twc {

std::optional<std::size_t> firstBinaryByte(std::string_view text) {
    // Bit n set: control byte n is binary outside a string literal. Tab to carriage return and
    // escape are text.
    constexpr std::uint32_t binaryControls = ~((0x1Fu << '\t') | (1u << 0x1B));
    bool inString = false;
    bool escaped = false;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte == 0) return at;
        if (!inString) {
            if (byte < 0x20 && ((binaryControls >> byte) & 1u) != 0) return at;
            inString = byte == '"';
        } else if (escaped) {
            escaped = false;
        } else if (byte == '\\') {
            escaped = true;
        } else if (byte == '"' || byte == '\n' || byte == '\r') {
            inString = false;
        }
    }
    return std::nullopt;
}

}  // namespace stvcc::twc
