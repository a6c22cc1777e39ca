#pragma once

#include <cstddef>
#include <cstdint>

#include "lib/Pexilane/utils/Crc32.h"
#include "lib/Pexilane/utils/CrcTables.h"

namespace Pexilane::meta_hash {

// The steps of a meta's hash: a CRC-32 register carried over the name, the flags and each
// field in turn. The hash takes a few bytes at a time, so single bytes are folded in here
// rather than by a call.
inline uint32_t continueByte(uint32_t r, uint8_t byte) {
    return (r >> 8) ^ crc_tables::CRC32_SLICED_04C11DB7[0][(r ^ byte) & 0xFF];
}

// Four bytes, lowest first, in one step of four independent lookups.
inline uint32_t continueWord(uint32_t r, uint32_t word) {
    const auto& t = crc_tables::CRC32_SLICED_04C11DB7;
    r ^= word;
    return t[3][r & 0xFF] ^ t[2][(r >> 8) & 0xFF] ^ t[1][(r >> 16) & 0xFF] ^ t[0][r >> 24];
}

inline uint32_t continueText(uint32_t r, const char* text, size_t length) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text);
    if (length >= 16) {
        return CRC32::crc(r, bytes, length);
    }
    for (; length >= 4; bytes += 4, length -= 4) {
        r = continueWord(r, uint32_t{bytes[0]} | (uint32_t{bytes[1]} << 8) | (uint32_t{bytes[2]} << 16) |
                                (uint32_t{bytes[3]} << 24));
    }
    for (; length > 0; ++bytes, --length) {
        r = continueByte(r, *bytes);
    }
    return r;
}

inline constexpr uint32_t START = 0xFFFFFFFFu;

} // namespace Pexilane::meta_hash
