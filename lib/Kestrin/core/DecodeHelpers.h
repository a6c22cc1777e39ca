// Small readers of version-word bit fields shared by the current and legacy decoders.
#pragma once

#include <cstdint>

#include "lib/Kestrin/core/CapabilityRecord.h"

// Small readers of version-word bit fields shared by the current and legacy decoders.
namespace kestrin::decode {

// The `count`-bit field of `word` that starts at bit `first`.
constexpr std::uint32_t bitField(std::uint64_t word, int first, int count) {
    return static_cast<std::uint32_t>((word >> first) & ((std::uint64_t{1} << count) - 1));
}

constexpr bool bitSet(std::uint64_t word, int bit) { return ((word >> bit) & 1u) != 0; }

// 0 or 1, the form most record fields store a single feature bit in.
constexpr std::uint8_t bitValue(std::uint64_t word, int bit) {
    return static_cast<std::uint8_t>((word >> bit) & 1u);
}

// A two-bit code mapped through a four-entry table, the usual shape of the decoding tables.
constexpr std::uint8_t pick(std::uint32_t code, std::uint8_t v0, std::uint8_t v1, std::uint8_t v2, std::uint8_t v3) {
    const std::uint8_t values[4] = {v0, v1, v2, v3};
    return values[code & 3u];
}

inline void setInputs(CapabilityRecord& record, int first, int last, std::int32_t kind) {
    for (int n = first; n <= last; ++n) {
        record.inputs[n] = kind;
    }
}

}  // namespace kestrin::decode
