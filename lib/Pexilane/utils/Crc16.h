// Declares the CRC-16/MODBUS checksum.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Pexilane {

// CRC-16/MODBUS: reflected polynomial 0x8005, start 0xFFFF, no final XOR.
struct CRC16 {
    static uint16_t crc(const uint8_t* data, size_t length);
    static uint16_t crc(uint16_t start, const uint8_t* data, size_t length);
};

} // namespace Pexilane
