#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace stvcc {

using Sha256Digest = std::array<std::uint8_t, 32>;

// Incremental SHA-256 (FIPS 180-4): feed bytes in any number of pieces, then take the digest once.
class Sha256 {
public:
    Sha256();

    void update(const std::uint8_t* data, std::size_t length);
    // Pads the message and returns the digest; the object must not be fed afterwards.
    Sha256Digest finish();

private:
    void compressBlock(const std::uint8_t* block);

    std::array<std::uint32_t, 8> m_state;
    std::array<std::uint8_t, 64> m_buffer{};
    std::size_t m_buffered = 0;
    std::uint64_t m_totalBytes = 0;
};

Sha256Digest sha256(const std::uint8_t* data, std::size_t length);

// Two lower-case hex digits per byte, high digit first.
std::string toLowerHex(const std::uint8_t* data, std::size_t length);

}  // namespace stvcc
