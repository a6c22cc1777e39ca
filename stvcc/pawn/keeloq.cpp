// KeeLoq block cipher (32-bit blocks, 64-bit key, 528 rounds) for enciphered images.
#include "stvcc/pawn/sc.h"

namespace {

constexpr std::uint32_t kNonlinear = 0x3A5C742E;

std::uint32_t bit(std::uint64_t value, int n) {
    return static_cast<std::uint32_t>((value >> n) & 1u);
}

// The index must be 0 to 31 to stay inside the 32-bit constant; both callers build it from five
// single bits.
std::uint32_t nlf(std::uint32_t index) {
    return (kNonlinear >> index) & 1u;
}

}  // namespace

std::uint32_t KeeLoq_Encrypt(std::uint32_t data, std::uint64_t key) {
    std::uint32_t y = data;
    for (int i = 0; i < 528; ++i) {
        std::uint32_t index = (bit(y, 31) << 4) | (bit(y, 26) << 3) | (bit(y, 20) << 2) | (bit(y, 9) << 1) | bit(y, 1);
        std::uint32_t newbit = nlf(index) ^ bit(y, 16) ^ bit(y, 0) ^ bit(key, i % 64);
        y = (y >> 1) | (newbit << 31);
    }
    return y;
}

std::uint32_t KeeLoq_Decrypt(std::uint32_t data, std::uint64_t key) {
    std::uint32_t y = data;
    for (int i = 527; i >= 0; --i) {
        std::uint32_t index = (bit(y, 30) << 4) | (bit(y, 25) << 3) | (bit(y, 19) << 2) | (bit(y, 8) << 1) | bit(y, 0);
        // Encryption put its new bit at 31 and moved the rest down one, so each tap sits one lower
        // here and the XOR gives back the bit shifted out. Round 527 uses key bit 15 (527 - 8 ×
        // 64).
        std::uint32_t newbit = nlf(index) ^ bit(y, 15) ^ bit(y, 31) ^ bit(key, i % 64);
        y = (y << 1) | newbit;
    }
    return y;
}
