// The counting and appending byte sinks encoders run through, and little-endian and varint writers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lib/Pexilane/core/ByteBuffer.h"
#include "lib/Pexilane/utils/Varint.h"

namespace Pexilane {

// Encoders run twice over the same code: once through a CountingSink to learn
// the exact length, then through an AppendingSink into a buffer reserved once.
struct CountingSink {
    static constexpr bool COUNTING = true;
    size_t count = 0;

    bool put(const void*, size_t length) {
        count += length;
        return true;
    }
};

struct AppendingSink {
    static constexpr bool COUNTING = false;
    ByteArray& buffer;

    bool put(const void* data, size_t length) { return appendToBuffer(buffer, data, length); }
};

template <typename Sink>
bool putU8(Sink& sink, uint8_t value) {
    return sink.put(&value, 1);
}

template <typename Sink>
bool putU16(Sink& sink, uint16_t value) {
    const uint8_t bytes[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
    return sink.put(bytes, 2);
}

template <typename Sink>
bool putU32(Sink& sink, uint32_t value) {
    const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                              static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    return sink.put(bytes, 4);
}

template <typename Sink>
bool putVarint(Sink& sink, uint64_t value) {
    uint8_t bytes[Varint::MAX_BYTES];
    return sink.put(bytes, Varint::encodeTo(value, bytes));
}

inline uint16_t readU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

inline uint32_t readU32(const uint8_t* p) {
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

} // namespace Pexilane
