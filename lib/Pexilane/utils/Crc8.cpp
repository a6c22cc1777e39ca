// The CRC-8 checksums: the inverted ROHC register by table and a bitwise polynomial 0xD5 form.
#include "lib/Pexilane/utils/Crc8.h"

#include "lib/Pexilane/utils/CrcTables.h"

namespace Pexilane {

namespace {

// The register is only 8 bits wide, so the whole of it is folded into the table index and no
// shifted remainder has to be XORed back in. Byte is either plain or volatile uint8_t. A length of
// 0 returns `start` unchanged.
template <typename Byte>
uint8_t continueTable(uint8_t start, Byte* data, size_t length) {
    uint8_t r = start;
    for (size_t i = 0; i < length; ++i) {
        r = crc_tables::CRC8_REFLECTED_07[static_cast<uint8_t>(r ^ data[i])];
    }
    return r;
}

} // namespace

uint8_t CRC8::crc(const uint8_t* data, size_t length) {
    if (data == nullptr) {
        return 0;
    }
    // With no bytes the register is still 0xFF, and 0xFF ^ 0xFF gives 0, the same value as for
    // null data.
    return static_cast<uint8_t>(continueTable(0xFF, data, length) ^ 0xFF);
}

uint8_t CRC8::crc(const volatile uint8_t* data, size_t length) {
    if (data == nullptr) {
        return 0;
    }
    return static_cast<uint8_t>(continueTable(0xFF, data, length) ^ 0xFF);
}

// To carry on from a result of the two-argument form, its final XOR must first be undone: pass
// that result ^ 0xFF as `start`.
uint8_t CRC8::crc(uint8_t start, const uint8_t* data, size_t length) { return continueTable(start, data, length); }

uint8_t CRC8::crc(uint8_t start, const volatile uint8_t* data, size_t length) {
    return continueTable(start, data, length);
}

uint8_t CRC8::atoll(uint8_t start, const uint8_t* data, size_t length) {
    uint8_t r = start;
    for (size_t i = 0; i < length; ++i) {
        r ^= data[i];
        for (int bit = 0; bit < 8; ++bit) {
            // The bit shifted out at the top decides the XOR. From start 0, the byte 0x01 moves up
            // to 0x80 in seven steps, and the eighth leaves 0xD5.
            r = static_cast<uint8_t>((r & 0x80) != 0 ? (r << 1) ^ 0xD5 : r << 1);
        }
    }
    return r;
}

} // namespace Pexilane
