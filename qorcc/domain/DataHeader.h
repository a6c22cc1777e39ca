// The 256-byte header in front of an artifact's payload, as a record with its byte writer.
#pragma once

#include <array>
#include <cstdint>

namespace qorcc::domain {

// The 256-byte header in front of an artifact's payload (the script image, then the optional
// descriptor blob). Integers are little-endian; text slots are UTF-8 padded with zero bytes.
struct DataHeader {
    static constexpr std::size_t kSize = 256;

    std::array<std::uint8_t, 16> scriptUuid{};
    std::array<std::uint8_t, 32> sha256{};  // of the payload
    std::array<std::uint8_t, 16> configUuid{};
    std::array<std::uint8_t, 16> descUuid{};
    std::array<char, 128> name{};
    std::array<char, 12> version{};
    std::uint32_t payloadSize = 0;
    std::uint32_t crc32 = 0;  // the CRC-32 register of the payload, without the final inversion
    std::uint32_t descriptorSize = 0;
    std::array<std::uint8_t, 24> reserved{};

    std::array<std::uint8_t, kSize> serialize() const;

    bool operator==(const DataHeader&) const = default;
};

}  // namespace qorcc::domain
