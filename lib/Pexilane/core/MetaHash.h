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

inline uint32_t continueText(uint32_t r, const char* text, size_t length) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text);
    if (length >= 16) {
        return CRC32::crc(r, bytes, length);
    }
    for (size_t i = 0; i < length; ++i) {
        r = continueByte(r, bytes[i]);
    }
    return r;
}

inline uint32_t continueWord(uint32_t r, uint32_t word) {
    for (int shift = 0; shift < 32; shift += 8) {
        r = continueByte(r, static_cast<uint8_t>(word >> shift));
    }
    return r;
}

inline constexpr uint32_t START = 0xFFFFFFFFu;

} // namespace Pexilane::meta_hash
