// A 16-byte UUID made from bytes, a number, text or chance, and written as text.
#include "lib/Pexilane/utils/Uuid.h"

#include <cstdlib>
#include <cstring>

#include "lib/Pexilane/utils/HexText.h"

namespace Pexilane {

// Stores an identifier as 16 bytes that stay zero unless a constructor, or later random, fills
// them. The number and text constructors have counterparts in toU32 and toString, and comparisons
// work on the raw bytes.
Uuid::Uuid(const uint8_t* bytes) {
    if (bytes != nullptr) {
        std::memcpy(bytes_, bytes, 16);
    }
}

Uuid::Uuid(uint32_t number) {
    for (int i = 0; i < 4; ++i) {
        // Least significant byte first: 0x11223344 is stored as 44 33 22 11, the order toU32 reads
        // back.
        bytes_[i] = static_cast<uint8_t>(number >> (8 * i));
    }
}

Uuid::Uuid(const char* text) {
    // The exact length keeps every group offset below inside the text.
    if (text == nullptr || std::strlen(text) != 36) {
        return;
    }
    // (first character, byte index, byte count) of the five hex groups
    static constexpr struct { int start; int byte; int count; } groups[] = {
        {0, 0, 4}, {9, 4, 2}, {14, 6, 2}, {19, 8, 2}, {24, 10, 6}};
    for (const auto& group : groups) {
        if (!convertHexStringToArray(text + group.start, bytes_ + group.byte, static_cast<size_t>(group.count))) {
            return;
        }
    }
}

SafeString Uuid::toString() const {
    // 32 digits, 4 dashes and the NUL; the dashes follow bytes 3, 5, 7 and 9.
    SafeString text(37, false);
    for (int i = 0; i < 16; ++i) {
        text.appendHex(&bytes_[i], 1);
        if (i == 3 || i == 5 || i == 7 || i == 9) {
            text.append('-');
        }
    }
    return text;
}

uint32_t Uuid::toU32() const {
    return uint32_t{bytes_[0]} | (uint32_t{bytes_[1]} << 8) | (uint32_t{bytes_[2]} << 16) |
           (uint32_t{bytes_[3]} << 24);
}

bool Uuid::isValid() const {
    for (uint8_t b : bytes_) {
        if (b != 0) {
            return true;
        }
    }
    return false;
}

void Uuid::clear() { std::memset(bytes_, 0, sizeof bytes_); }

void Uuid::random() {
    uint32_t words[4];
    for (auto& word : words) {
        word = static_cast<uint32_t>(std::rand());
    }
    // The fixed low half becomes bytes A5 5A at the front, so the result is never all zero and
    // isValid holds.
    words[0] = (words[0] & 0xFFFF0000u) | 0x5AA5u;
    for (int w = 0; w < 4; ++w) {
        for (int i = 0; i < 4; ++i) {
            bytes_[4 * w + i] = static_cast<uint8_t>(words[w] >> (8 * i));
        }
    }
}

bool Uuid::operator==(const Uuid& other) const { return std::memcmp(bytes_, other.bytes_, 16) == 0; }

// Orders from byte 0 on, not by toU32: 256, stored as 00 01, sorts before 1, stored as 01 00.
bool Uuid::operator<(const Uuid& other) const { return std::memcmp(bytes_, other.bytes_, 16) < 0; }

} // namespace Pexilane
