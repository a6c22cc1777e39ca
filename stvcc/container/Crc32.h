// CRC-32 over bytes, as ZIP and zlib compute it.
#pragma once

#include <cstddef>
#include <cstdint>

// CRC-32 over `length` bytes with the given reflected polynomial: the register starts at
// all ones and the result is inverted. With 0xEDB88320 this is the CRC-32 of ZIP and zlib.
// A length of 0 or less gives 0.
std::uint32_t crc32(const std::uint8_t* data, std::int32_t length, std::uint32_t polynomial);

namespace stvcc {

// The reflected polynomial every caller passes.
inline constexpr std::uint32_t CRC32_POLYNOMIAL = 0xEDB88320u;

// Advances a raw CRC-32 register (no start value, no final inversion) over the bytes, for inputs
// longer than the signed 32-bit count of crc32 allows.
std::uint32_t crc32Advance(std::uint32_t reg, const std::uint8_t* data, std::size_t length, std::uint32_t polynomial);

}  // namespace stvcc
