// The version words older and current devices report, and their bit layout constants.
#pragma once

#include <cstdint>
#include <string>

namespace kestrin {

// The one 64-bit word an older device reports; its layout depends on boot generation and hardware.
struct SpecV1 {
    std::uint64_t word = 0;

    bool operator==(const SpecV1&) const = default;
};

// The two words of a current device. Each word = version (bits 0-11) | feature bits (12-63).
struct SpecV2 {
    std::uint64_t main = 0;
    std::uint64_t shield = 0;

    // "vvv:s" or, when the shield has feature bits, "vvv:s:vvv:s" (upper-case hexadecimal).
    std::string toString() const;

    bool operator==(const SpecV2&) const = default;
};

inline constexpr std::uint64_t kVersionMask = 0xFFF;
inline constexpr int kVersionBits = 12;

}  // namespace kestrin
