// SHA-256 against known digests, whole and fed in pieces, and the hex of bytes.
#include "stvcc/io/Sha256.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Hashes messages and compares the lower-case hex of the digests with fixed values. The one-call
// form is checked against the tables first, then serves as the reference for a hasher fed the same
// bytes piece by piece. Digests go through toLowerHex before a comparison with a table, so a fault
// there would show in those tests too; the last test checks it alone.
std::string hexDigest(const std::string& message) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(message.data());
    const stvcc::io::Sha256Digest digest = stvcc::io::sha256(bytes, message.size());
    return stvcc::io::toLowerHex(digest.data(), digest.size());
}

TEST(Sha256, PublishedExamples) {
    struct Row {
        const char* name;
        std::string message;
        const char* digest;
    };
    // The padding takes one byte and an eight-byte length. The 56-byte message therefore needs 65
    // bytes, a second block, and the million bytes fill 15625 blocks exactly, leaving the padding
    // a block of its own.
    const Row rows[] = {
        {"empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"448 bits", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"896 bits",
         "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu",
         "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        {"one million a", std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(hexDigest(row.message), row.digest) << row.name;
    }
}

// Lengths around the padding boundary (one or two final blocks), fed whole and in pieces of
// sizes that straddle the 64-byte block.
TEST(Sha256, PaddingBoundariesInAnyPieces) {
    struct Row {
        std::size_t length;
        const char* digest;
    };
    // 55 bytes are the most that fit one block with their padding (55 + 1 + 8 = 64); 56 already
    // needs two.
    const Row rows[] = {
        {55, "e7313d333c272e639f790978283f9eb392e843d0f29b7016828bb1daa4aac70b"},
        {56, "4324d65f3c103567f5589c710bc08f8523f929a9272e3af36fc968e52abc6c27"},
        {63, "81c80242132f230c3bd41b3e63bbcff16107339549214a99614ff26664625055"},
        {64, "39e3d7b6b5d075d37d053ad89b24b41bef4f3c29760c84447cab3f3be1882241"},
        {65, "aacca6ff74fdbb296d165a45cecfa04e5127bc008770fbbdd48006f2d2fae95e"},
    };
    for (const Row& row : rows) {
        std::vector<std::uint8_t> data(row.length);
        // The cast wraps at 256: index 36 gives 255, index 37 gives 6. No two bytes within these
        // lengths are equal, so one lost or moved changes the input.
        for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7 + 3);
        const stvcc::io::Sha256Digest whole = stvcc::io::sha256(data.data(), data.size());
        EXPECT_EQ(stvcc::io::toLowerHex(whole.data(), whole.size()), row.digest) << row.length;
        // With 65 bytes, pieces of 17 end in one of 14 bytes, of which 13 complete the first block
        // and one starts the next.
        for (std::size_t piece : {1u, 3u, 17u, 55u, 63u, 64u}) {
            stvcc::io::Sha256 hasher;
            for (std::size_t offset = 0; offset < data.size(); offset += piece) {
                // The last piece is cut to what remains, so the hasher never reads past the data.
                hasher.update(data.data() + offset, std::min(piece, data.size() - offset));
            }
            EXPECT_EQ(hasher.finish(), whole) << "length " << row.length << " in pieces of " << piece;
        }
    }
}

TEST(Sha256, LowerHex) {
    // Zero must keep both its digits, and the letters must come out in lower case.
    const std::uint8_t bytes[] = {0x00, 0xAB, 0xFF};
    EXPECT_EQ(stvcc::io::toLowerHex(bytes, 3), "00abff");
    EXPECT_EQ(stvcc::io::toLowerHex(bytes, 0), "");
}

}  // namespace
