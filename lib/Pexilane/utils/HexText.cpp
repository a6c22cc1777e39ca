// Converts between hexadecimal text and bytes, and appends bytes as hex to a SafeString.
#include "lib/Pexilane/utils/HexText.h"

#include <array>
#include <cstring>

#include "lib/Pexilane/utils/SafeString.h"

namespace Pexilane {

namespace {

// The value of each hex digit, 0xFF for any other character: UUID texts are read a digit at a
// time on every block decoded.
constexpr std::array<uint8_t, 256> HEX_VALUES = [] {
    std::array<uint8_t, 256> values{};
    // 0xFF cannot be mistaken for a digit, whose values end at 15. Without this fill, other
    // characters would read as the digit 0.
    for (auto& v : values) {
        v = 0xFF;
    }
    for (int d = 0; d < 10; ++d) {
        values['0' + d] = static_cast<uint8_t>(d);
    }
    for (int d = 0; d < 6; ++d) {
        values['A' + d] = static_cast<uint8_t>(10 + d);
        values['a' + d] = static_cast<uint8_t>(10 + d);
    }
    return values;
}();

// The cast matters where char is signed: a character above 0x7F would otherwise become a negative
// index.
uint8_t hexValue(char ch) { return HEX_VALUES[static_cast<unsigned char>(ch)]; }

} // namespace

uint8_t hexToHalfByte(char ch) {
    if (ch >= '0' && ch <= '9') {
        return static_cast<uint8_t>(ch - '0');
    }
    if (ch >= 'A' && ch <= 'F') {
        return static_cast<uint8_t>(ch - 'A' + 10);
    }
    if (ch >= 'a' && ch <= 'f') {
        return static_cast<uint8_t>(ch - 'a' + 10);
    }
    // A character that is no digit gives the same 0 as '0', so callers cannot tell them apart;
    // hexValue reports it as 0xFF instead.
    return 0;
}

uint8_t hexToByte(const char* text) {
    if (text == nullptr) {
        return 0;
    }
    const uint8_t high = hexToHalfByte(text[0]);
    // The second character is read only if the first is not the terminator, so an empty text is
    // not read past its end. A single digit counts as the high half: "A" gives 0xA0.
    return static_cast<uint8_t>((high << 4) | (text[0] != '\0' ? hexToHalfByte(text[1]) : 0));
}

char halfByteToHex(uint8_t n) {
    if (n < 10) {
        return static_cast<char>('0' + n);
    }
    if (n < 16) {
        return static_cast<char>('A' + n - 10);
    }
    // Values above 15 have no digit and give the NUL character, which ends a C string if stored in
    // one.
    return '\0';
}

bool convertHexStringToArray(const char* text, uint8_t* out, size_t n) {
    if (out == nullptr) {
        return false;
    }
    // Clearing comes before any check of the text, so bytes not reached by a short or bad text are
    // 0.
    std::memset(out, 0, n);
    if (text == nullptr) {
        return false;
    }
    for (size_t i = 0; i < n; ++i) {
        const char high = text[2 * i];
        // Text that ends between two pairs is a success: "12" with n = 4 gives 12 00 00 00.
        if (high == '\0') {
            return true;
        }
        const uint8_t highValue = hexValue(high);
        const uint8_t lowValue = hexValue(text[2 * i + 1]);
        // A lone last digit fails here too, because the terminator read as its partner has the
        // value 0xFF. Pairs converted before a bad one stay in the output.
        if (highValue == 0xFF || lowValue == 0xFF) {
            return false;
        }
        out[i] = static_cast<uint8_t>((highValue << 4) | lowValue);
    }
    // Characters after the first 2 * n are not looked at, so longer text also succeeds.
    return true;
}

bool convertHexStringToArray(const char* text, tw::Buf out) { return convertHexStringToArray(text, out.data, out.length); }

void appendHex(SafeString& string, const uint8_t* data, size_t n, bool spaced) {
    // Bytes go out one at a time so that a space can stand between them but not before the first:
    // 01 AB. Null data appends nothing.
    for (size_t i = 0; data != nullptr && i < n; ++i) {
        if (spaced && i > 0) {
            string.append(' ');
        }
        string.appendHex(&data[i], 1);
    }
}

} // namespace Pexilane
