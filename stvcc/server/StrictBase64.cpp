// Strict Base64 decoding, group by group, with the message of the first faulty group.
#include "stvcc/server/StrictBase64.h"

namespace stvcc::server {

namespace {

using Decoded = Result<std::vector<std::uint8_t>, std::string>;

// The 6-bit value of an alphabet character, -1 for anything else ("=" included).
int sextet(char c) {
    // The three ranges follow one another in the value space: 'A' is 0, 'a' is 26, '0' is 52, and
    // the two signs fill 62 and 63.
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

}  // namespace

Decoded decodeStrictBase64(std::string_view text) {
    // A length that is a multiple of four lets the loop read text[at + position] without a bounds
    // check. Empty text is refused here too, so a success holds at least one byte.
    if (text.empty() || text.size() % 4 != 0) {
        return Decoded::fail("Invalid TWS base64 payload");
    }
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() / 4 * 3);
    for (std::size_t at = 0; at < text.size(); at += 4) {
        const bool lastGroup = at + 4 == text.size();
        int values[4] = {0, 0, 0, 0};
        int padding = 0;
        for (int position = 0; position < 4; ++position) {
            const char c = text[at + position];
            if (c == '=') {
                // Padding may stand only in the third and fourth places of the last group, since a
                // byte needs at least two characters.
                if (position < 2 || !lastGroup) {
                    return Decoded::fail("Invalid TWS base64 padding");
                }
                ++padding;
                continue;
            }
            // After "=" in the third position only "=" may follow.
            values[position] = padding > 0 ? -1 : sextet(c);
            if (values[position] < 0) {
                return Decoded::fail("Invalid TWS base64 character");
            }
        }
        // Two characters carry 12 bits for one byte, three carry 18 bits for two, so the bits left
        // over must be zero. "QQ==" has 16 as its second value, whose low four bits are clear, and
        // gives 0x41; "QR==" has 17 and fails.
        if ((padding == 2 && (values[1] & 0x0F) != 0) || (padding == 1 && (values[2] & 0x03) != 0)) {
            return Decoded::fail("Invalid TWS base64 padding bits");
        }
        // Padded places still hold 0 from the initialiser, so the shifts need no special case.
        // "TWFu" gives 19, 22, 5 and 46, which join to 0x4D616E, the bytes of "Man".
        const std::uint32_t group = (static_cast<std::uint32_t>(values[0]) << 18) |
                                    (static_cast<std::uint32_t>(values[1]) << 12) |
                                    (static_cast<std::uint32_t>(values[2]) << 6) | static_cast<std::uint32_t>(values[3]);
        bytes.push_back(static_cast<std::uint8_t>(group >> 16));
        if (padding < 2) bytes.push_back(static_cast<std::uint8_t>(group >> 8));
        if (padding < 1) bytes.push_back(static_cast<std::uint8_t>(group));
    }
    return Decoded::ok(std::move(bytes));
}

}  // namespace stvcc::server
