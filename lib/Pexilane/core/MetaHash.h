// The steps of a meta's hash: a CRC-32 register carried over its name, flags and fields.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lib/Pexilane/utils/Crc32.h"
#include "lib/Pexilane/utils/CrcTables.h"

namespace Pexilane::meta_hash {

// The steps of a meta's hash: a CRC-32 register carried over the name, the flags and each
// field in turn. The hash takes a few bytes at a time, so short texts are folded in here
// rather than by a call.
using crc_tables::crc32Byte;
using crc_tables::crc32Word;

inline uint32_t continueText(uint32_t r, const char* text, size_t length) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text);
    if (length >= 16) {
        return CRC32::crc(r, bytes, length);
    }
    for (; length >= 4; bytes += 4, length -= 4) {
        r = crc32Word(r, uint32_t{bytes[0]} | (uint32_t{bytes[1]} << 8) | (uint32_t{bytes[2]} << 16) |
                                (uint32_t{bytes[3]} << 24));
    }
    for (; length > 0; ++bytes, --length) {
        r = crc32Byte(r, *bytes);
    }
    return r;
}

inline constexpr uint32_t START = 0xFFFFFFFFu;

} // namespace Pexilane::meta_hash
