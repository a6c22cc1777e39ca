// Declares the unsigned LEB128 varint codec.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lib/Pexilane/core/Container.h"

namespace Pexilane {

// Unsigned LEB128: seven bits per byte, least significant group first.
struct Varint {
    static constexpr size_t MAX_BYTES = 10;

    static tw::container<uint8_t> encode(uint64_t value);
    // Writes the encoding into `out` (room for MAX_BYTES) and returns its length.
    static size_t encodeTo(uint64_t value, uint8_t* out);
    static size_t encodedSize(uint64_t value);
    // Reads no byte at or after `end`; `count` receives the bytes read (0 when none).
    static uint64_t decode(const uint8_t* begin, const uint8_t* end, size_t* count = nullptr);
    static uint64_t decode(const tw::container<uint8_t>& bytes, size_t* count = nullptr);
};

} // namespace Pexilane
