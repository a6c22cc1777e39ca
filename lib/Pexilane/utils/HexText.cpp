#include "lib/Pexilane/utils/HexText.h"

#include <cstring>

#include "lib/Pexilane/utils/SafeString.h"

namespace Pexilane {

namespace {

bool isHexDigit(char ch) {
    return (ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'F') || (ch >= 'a' && ch <= 'f');
}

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
    return 0;
}

uint8_t hexToByte(const char* text) {
    if (text == nullptr) {
        return 0;
    }
    const uint8_t high = hexToHalfByte(text[0]);
    return static_cast<uint8_t>((high << 4) | (text[0] != '\0' ? hexToHalfByte(text[1]) : 0));
}

char halfByteToHex(uint8_t n) {
    if (n < 10) {
        return static_cast<char>('0' + n);
    }
    if (n < 16) {
        return static_cast<char>('A' + n - 10);
    }
    return '\0';
}

bool convertHexStringToArray(const char* text, uint8_t* out, size_t n) {
    if (out == nullptr) {
        return false;
    }
    std::memset(out, 0, n);
    if (text == nullptr) {
        return false;
    }
    for (size_t i = 0; i < n; ++i) {
        const char high = text[2 * i];
        if (high == '\0') {
            return true;
        }
        const char low = text[2 * i + 1];
        if (!isHexDigit(high) || !isHexDigit(low)) {
            return false;
        }
        out[i] = static_cast<uint8_t>((hexToHalfByte(high) << 4) | hexToHalfByte(low));
    }
    return true;
}

bool convertHexStringToArray(const char* text, tw::Buf out) { return convertHexStringToArray(text, out.data, out.length); }

void appendHex(SafeString& string, const uint8_t* data, size_t n, bool spaced) {
    for (size_t i = 0; data != nullptr && i < n; ++i) {
        if (spaced && i > 0) {
            string.append(' ');
        }
        string.appendHex(&data[i], 1);
    }
}

} // namespace Pexilane
