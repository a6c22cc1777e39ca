// Declares the CRC-8 checksums of the block library.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Pexilane {

struct CRC8 {
    // The CRC-8/ROHC register inverted (start 0xFF, final XOR 0xFF).
    static uint8_t crc(const uint8_t* data, size_t length);
    static uint8_t crc(const volatile uint8_t* data, size_t length);
    // The same table continued from `start`, without final XOR.
    static uint8_t crc(uint8_t start, const uint8_t* data, size_t length);
    static uint8_t crc(uint8_t start, const volatile uint8_t* data, size_t length);
    // Bitwise polynomial 0xD5, most significant bit first (CRC-8/DVB-S2 from start 0).
    static uint8_t atoll(uint8_t start, const uint8_t* data, size_t length);
};

} // namespace Pexilane
