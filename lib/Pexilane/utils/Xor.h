// Declares the XOR checksums over bytes and over 32-bit words.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Pexilane {

struct XOR {
    static uint8_t xor8(const uint8_t* data, size_t length);
    static uint32_t xor32(const uint32_t* words, size_t count);
};

} // namespace Pexilane
