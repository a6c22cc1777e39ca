// The XTEA3 block cipher containers are enciphered with.
#pragma once

#include <cstdint>

// XTEA3 with 32 rounds on one 16-byte block, in place, under a 32-byte key. Block and key are read
// as little-endian 32-bit words. Each block stands alone (no chaining); a null pointer is a no-op.
void xtea3_crypt(std::uint8_t* block, const volatile std::uint8_t* key);
void xtea3_decrypt(std::uint8_t* block, const volatile std::uint8_t* key);

namespace stvcc {

inline constexpr int XTEA3_BLOCK_SIZE = 16;
inline constexpr int XTEA3_KEY_SIZE = 32;

}  // namespace stvcc
