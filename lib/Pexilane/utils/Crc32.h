// Declares the reflected CRC-32 register, which continues over more bytes as one pass would.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Pexilane {

// The reflected CRC-32 register: start 0xFFFFFFFF and no final inversion, so
// continuing a register over more bytes gives the same result as one pass.
struct CRC32 {
    static constexpr uint32_t POLYNOMIAL = 0xEDB88320u;

    static uint32_t crc(const uint8_t* data, size_t length, uint32_t polynomial = POLYNOMIAL);
    static uint32_t crc(uint32_t start, const uint8_t* data, size_t length, uint32_t polynomial = POLYNOMIAL);
};

} // namespace Pexilane
