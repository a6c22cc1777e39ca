// Zigzag encoding, which maps signed values to unsigned so that small magnitudes stay small.
#pragma once

#include <cstdint>

namespace Pexilane {

// Maps signed values to unsigned ones so that small magnitudes stay small.
struct Zigzag {
    static constexpr uint64_t encode(int64_t n) {
        return (static_cast<uint64_t>(n) << 1) ^ static_cast<uint64_t>(n >> 63);
    }
    static constexpr uint32_t encode(int32_t n) {
        return (static_cast<uint32_t>(n) << 1) ^ static_cast<uint32_t>(n >> 31);
    }
    static constexpr uint16_t encode(int16_t n) {
        return static_cast<uint16_t>((static_cast<uint16_t>(n) << 1) ^ static_cast<uint16_t>(n >> 15));
    }
    static constexpr int64_t decode(uint64_t u) { return static_cast<int64_t>((u >> 1) ^ (0 - (u & 1))); }
    static constexpr int32_t decode(uint32_t u) { return static_cast<int32_t>((u >> 1) ^ (0u - (u & 1u))); }
    static constexpr int16_t decode(uint16_t u) {
        return static_cast<int16_t>(static_cast<uint16_t>((u >> 1) ^ static_cast<uint16_t>(0u - (u & 1u))));
    }
};

} // namespace Pexilane
