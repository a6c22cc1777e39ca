// Decodes a project icon's lenient Base64 and tells its image type from its first bytes.
#include "qorcc/infrastructure/ProjectIcon.h"

#include <algorithm>
#include <array>

namespace qorcc::infrastructure {

namespace {

int base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// `at` must not exceed bytes.size(), or the unsigned subtraction would wrap and let the comparison
// run past the end. Both sides are compared as unsigned bytes because char may be signed.
bool startsWith(const std::vector<std::uint8_t>& bytes, std::size_t at, std::string_view prefix) {
    return bytes.size() - at >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
                      [](char p, std::uint8_t b) { return static_cast<std::uint8_t>(p) == b; });
}

}  // namespace

std::vector<std::uint8_t> decodeBase64Lenient(std::string_view text) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() / 4 * 3 + 3);
    std::uint32_t accumulator = 0;
    int pendingBits = 0;
    for (char c : text) {
        if (c == '=') break;
        const int value = base64Value(c);
        if (value < 0) continue;
        // At most 12 bits are ever pending, so the 24-bit mask loses nothing still needed. For
        // "TWFu", T (19) and W (22) make 12 bits: the upper 8 give 'M' and 4 wait for the next
        // character.
        accumulator = ((accumulator << 6) | static_cast<std::uint32_t>(value)) & 0xFFFFFF;
        pendingBits += 6;
        if (pendingBits >= 8) {
            pendingBits -= 8;
            bytes.push_back(static_cast<std::uint8_t>(accumulator >> pendingBits));
        }
    }
    return bytes;
}

std::string sniffIconMimeType(const std::vector<std::uint8_t>& bytes) {
    if (startsWith(bytes, 0, "\x89PNG\r\n\x1A\n")) return "image/png";
    // Text may open with a byte order mark and white space, which are skipped before looking for
    // markup. `at` stops at bytes.size() at the latest, as startsWith requires.
    std::size_t at = startsWith(bytes, 0, "\xEF\xBB\xBF") ? 3 : 0;
    while (at < bytes.size() && (bytes[at] == ' ' || bytes[at] == '\t' || bytes[at] == '\n' || bytes[at] == '\r')) ++at;
    if (startsWith(bytes, at, "<?xml") || startsWith(bytes, at, "<svg")) return "image/svg+xml";
    return "application/octet-stream";
}

}  // namespace qorcc::infrastructure
