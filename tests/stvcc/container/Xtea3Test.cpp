// Tests of the XTEA cipher: deciphering undoes enciphering, every key and block byte matters, null pointers.
#include "stvcc/container/Xtea3.h"

#include <gtest/gtest.h>

#include <array>
#include <random>

namespace {

using Block = std::array<std::uint8_t, 16>;
using Key = std::array<std::uint8_t, 32>;

// Checks xtea3_crypt and xtea3_decrypt on 16-byte blocks with 32-byte keys. Both functions work in
// place, so the two helpers take the block by value and return the result, leaving the caller's
// block available for comparison. The tests cover the round trip, how far a single flipped bit
// spreads, null arguments and a key in volatile memory.
Block enciphered(Block block, const Key& key) {
    xtea3_crypt(block.data(), key.data());
    return block;
}

Block deciphered(Block block, const Key& key) {
    xtea3_decrypt(block.data(), key.data());
    return block;
}

// XOR leaves a 1 wherever the blocks differ, and the ones are counted byte by byte: 0xFF against
// 0x0F adds 4. The result runs from 0 to 128.
int differingBits(const Block& a, const Block& b) {
    int bits = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        bits += __builtin_popcount(static_cast<unsigned>(a[i] ^ b[i]));
    }
    return bits;
}

TEST(Xtea3, DecipheringUndoesEncipheringForManyKeysAndBlocks) {
    std::mt19937 generator(1234);
    std::uniform_int_distribution<int> byte(0, 255);
    // An all-zero key and an all-ones key come first; the 30 generated ones bring the total to 32.
    std::vector<Key> keys = {Key{}, Key{}};
    keys[1].fill(0xFF);
    for (int i = 0; i < 30; ++i) {
        Key key;
        for (auto& b : key) b = static_cast<std::uint8_t>(byte(generator));
        keys.push_back(key);
    }
    for (const Key& key : keys) {
        Block plain;
        for (auto& b : plain) b = static_cast<std::uint8_t>(byte(generator));
        const Block cipher = enciphered(plain, key);
        // A cipher that did nothing would pass the round trip, so the block must also have
        // changed.
        EXPECT_NE(cipher, plain);
        EXPECT_EQ(deciphered(cipher, key), plain);
    }
}

TEST(Xtea3, EveryKeyByteAndBlockByteMatters) {
    Key key;
    for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(i * 7 + 1);
    Block plain;
    for (std::size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<std::uint8_t>(i * 13 + 5);
    const Block reference = enciphered(plain, key);

    // All eight key words feed the result: flipping one bit anywhere in the key changes about
    // half of the output bits (a word used only at entry or exit would change a handful).
    for (std::size_t i = 0; i < key.size(); ++i) {
        Key other = key;
        other[i] ^= 0x01;
        const int bits = differingBits(enciphered(plain, other), reference);
        // About 64 of the 128 bits should change; asking for more than 32 leaves room for ordinary
        // scatter.
        EXPECT_GT(bits, 32) << "key byte " << i;
    }
    for (std::size_t i = 0; i < plain.size(); ++i) {
        Block other = plain;
        other[i] ^= 0x80;
        EXPECT_GT(differingBits(enciphered(other, key), reference), 32) << "block byte " << i;
    }
}

TEST(Xtea3, NullPointersLeaveEverythingUnchanged) {
    Key key;
    key.fill(0x42);
    Block block;
    block.fill(0x24);
    const Block before = block;
    xtea3_crypt(block.data(), nullptr);
    xtea3_decrypt(block.data(), nullptr);
    EXPECT_EQ(block, before);
    xtea3_crypt(nullptr, key.data());
    xtea3_decrypt(nullptr, key.data());
}

TEST(Xtea3, KeyMayBeVolatileMemory) {
    Key key;
    for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(255 - i);
    // A plain array is used so that a pointer to volatile bytes reaches the key parameter without
    // a cast; the result must match that of the ordinary key.
    volatile std::uint8_t volatileKey[32];
    for (std::size_t i = 0; i < key.size(); ++i) volatileKey[i] = key[i];
    Block block;
    block.fill(0x33);
    const Block expected = enciphered(block, key);
    xtea3_crypt(block.data(), volatileKey);
    EXPECT_EQ(block, expected);
}

}  // namespace
