// SHA-256 against FIPS 180-4 example messages and, for the padding boundaries, digests
// computed by an independent implementation.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "qorcc/domain/Sha256.h"

namespace {

using qorcc::sha256::hashHex;
using qorcc::sha256::Hasher;

// Checks the digest against known messages, at the lengths where padding changes shape, and for
// input that arrives in pieces. This helper supplies repeatable bytes for the last two: they step
// by 7 modulo 256, so neighbouring 64-byte blocks differ, the first starting with 1 and the second
// with 193. The stored digests depend on this formula and would have to be computed anew if it
// changed.
std::vector<std::uint8_t> patterned(std::size_t length) {
    std::vector<std::uint8_t> bytes(length);
    for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 1);
    return bytes;
}

TEST(Sha256, Fips180Examples) {
    EXPECT_EQ(hashHex(std::string_view()), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(hashHex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(hashHex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    EXPECT_EQ(hashHex("abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopq"
                      "rsmnopqrstnopqrstu"),
              "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1");
    // 1000000 is exactly 15625 blocks of 64 bytes, so the padding fills a block of its own after a
    // long run.
    EXPECT_EQ(hashHex(std::string(1000000, 'a')), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

TEST(Sha256, PaddingBoundaries) {
    // 55 bytes leave room for the length in one block; 56 and 63 need a second block.
    const struct {
        std::size_t length;
        const char* digest;
    } rows[] = {
        {55, "16fa57a0a3423a715d594516339f36189d6b5f93754a9714fef202616a9fabfe"},
        {56, "c37b44e5f1b18554b36966f4f8e08bfbf3164c4b6c10374d12d89850892073c5"},
        {63, "bbba992d2c85af960fb2987a1fd05e0aa82a3db3c740dd8982a9e273b75e36a3"},
        {64, "66bd4633ed6f71c4ecfa4763bf7ba1c8ec7612de9aa6c0578a7b675207c71e0b"},
        {65, "9f7dc47107b750a1f3d35db5d9547f24ef40da5b731b9540d4f43710a154f6c9"},
    };
    // The marker byte and the 8-byte length need 9 bytes: 55 + 9 is exactly 64, while 56 + 9 is
    // 65. A message of 64 bytes leaves the whole padding to the next block.
    for (const auto& row : rows) EXPECT_EQ(hashHex(patterned(row.length)), row.digest) << row.length << " bytes";
}

TEST(Sha256, PiecesGiveTheDigestOfTheWhole) {
    const std::vector<std::uint8_t> message = patterned(1000);
    std::array<std::uint8_t, 32> whole{};
    {
        Hasher hasher;
        hasher.update(message);
        // Padding is added here, so the digest is read only afterwards.
        hasher.finish();
        hasher.digestBytes(whole);
    }
    // The sizes fall below, on and above the block length, so the pieces meet block boundaries at
    // many different positions.
    for (std::size_t piece : {1u, 3u, 55u, 63u, 64u, 65u, 127u, 999u}) {
        Hasher hasher;
        for (std::size_t at = 0; at < message.size(); at += piece) {
            // The last piece is clamped, since a subspan must not pass the end: with pieces of 999
            // the second one starts at 999 and holds 1 byte.
            hasher.update(std::span(message).subspan(at, std::min(piece, message.size() - at)));
        }
        hasher.finish();
        std::array<std::uint8_t, 32> digest{};
        hasher.digestBytes(digest);
        EXPECT_EQ(digest, whole) << "pieces of " << piece;
    }
}

}  // namespace
