// Tests of the server payloads: the raw one's pages, trailer, checksum, name and fill; the enciphered one.
#include "stvcc/cli/ServerPayload.h"

#include <gtest/gtest.h>

#include <array>

#include "stvcc/container/Xtea3.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using stvcc::PayloadFill;

// Neighbouring bytes differ (1, 12, 23, ...), and since 11 is odd the pattern repeats only after
// 256 bytes. Shifted or swapped bytes within a page therefore show in a comparison.
Bytes imageOf(std::size_t size) {
    Bytes image(size);
    for (std::size_t i = 0; i < size; ++i) image[i] = static_cast<std::uint8_t>(i * 11 + 1);
    return image;
}

// A refused build is recorded as a test failure and yields an empty vector, so value() is not
// called on a failed result.
Bytes buildRaw(const Bytes& image, const std::string& name, PayloadFill fill = PayloadFill::Deterministic) {
    auto result = stvcc::buildServerRaw(image, {name, fill});
    EXPECT_TRUE(result.isOk()) << result.error();
    return result.isOk() ? result.value() : Bytes{};
}

// There is no bounds check: offset + length must not exceed the size of the bytes.
Bytes slice(const Bytes& bytes, std::size_t offset, std::size_t length) {
    return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                 bytes.begin() + static_cast<std::ptrdiff_t>(offset + length));
}

// The bytes run from 0xA0 to 0xBF, so no byte is zero and the key cannot be mistaken for the
// placeholder that encryption refuses.
std::array<std::uint8_t, 32> sampleKey() {
    std::array<std::uint8_t, 32> key{};
    for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(0xA0 + i);
    return key;
}

TEST(ServerRaw, PaddedToWholePagesWithTrailer) {
    // The payload is the image rounded up to 256 bytes plus a trailer of 16. 256 stays one page
    // and gives 272, while 257 needs two pages and gives 512 + 16 = 528.
    const std::pair<std::size_t, std::size_t> rows[] = {{1, 272}, {255, 272}, {256, 272}, {257, 528}, {512, 528}};
    for (const auto& [imageSize, payloadSize] : rows) {
        const Bytes image = imageOf(imageSize);
        const Bytes payload = buildRaw(image, "ABC");
        ASSERT_EQ(payload.size(), payloadSize) << imageSize;
        const std::size_t trailer = payloadSize - 16;
        EXPECT_EQ(slice(payload, 0, imageSize), image);
        // A deterministic build pads with zeros. For images of 256 and 512 bytes this compares two
        // empty slices, because no padding is added.
        EXPECT_EQ(slice(payload, imageSize, trailer - imageSize), Bytes(trailer - imageSize, 0x00));
        // The trailer holds the length of the image before padding, as four bytes with the lowest
        // first: 257 is stored as 01 01 00 00.
        EXPECT_EQ(slice(payload, trailer + 4, 4),
                  (Bytes{static_cast<std::uint8_t>(imageSize), static_cast<std::uint8_t>(imageSize >> 8), 0, 0}));
    }
}

TEST(ServerRaw, ChecksumIsTheUninvertedRegisterOfTheImageAlone) {
    const std::string digits = "123456789";
    const Bytes payload = buildRaw(Bytes(digits.begin(), digits.end()), "ABC");
    ASSERT_EQ(payload.size(), 272u);
    // The standard CRC-32 of "123456789" is CBF43926. Without the final inversion it is 340BC6D9,
    // stored lowest byte first as D9 C6 0B 34. The 247 padding bytes are left out of it, and the
    // 09 that follows is the image length.
    EXPECT_EQ(slice(payload, 256, 8), (Bytes{0xD9, 0xC6, 0x0B, 0x34, 0x09, 0x00, 0x00, 0x00}));
}

TEST(ServerRaw, NameField) {
    struct Row {
        const char* name;
        std::string algorithm;
        // The field is eight bytes wide, at offset 8 of the trailer. A name that fills it has no
        // closing zero, so a reader must stop at eight bytes.
        Bytes field;
    };
    // The length is counted after conversion: the Cyrillic name takes eight bytes in UTF-8 but
    // four in Windows-1251, which leaves room for the zero and three filler bytes.
    const Row rows[] = {
        {"short name ends with zero, then filler", "ABC", {0x41, 0x42, 0x43, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"seven bytes leave room for the zero only", "ABCDEFG", {'A', 'B', 'C', 'D', 'E', 'F', 'G', 0x00}},
        {"eight bytes fill the field", "ABCDEFGH", {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'}},
        {"longer names are cut", "ABCDEFGHIJ", {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'}},
        {"Cyrillic is stored as Windows-1251", "\xD0\xA2\xD0\xB5\xD1\x81\xD1\x82", {0xD2, 0xE5, 0xF1, 0xF2, 0x00, 0xFF, 0xFF, 0xFF}},
    };
    for (const Row& row : rows) {
        const Bytes payload = buildRaw(imageOf(10), row.algorithm);
        EXPECT_EQ(slice(payload, 256 + 8, 8), row.field) << row.name;
    }
}

TEST(ServerRaw, DeterministicBuildsAreIdenticalRandomOnesDifferOnlyInFill) {
    const Bytes image = imageOf(100);
    EXPECT_EQ(buildRaw(image, "ABC"), buildRaw(image, "ABC"));

    const Bytes first = buildRaw(image, "ABC", PayloadFill::Random);
    const Bytes second = buildRaw(image, "ABC", PayloadFill::Random);
    const Bytes plain = buildRaw(image, "ABC");
    ASSERT_EQ(first.size(), 272u);
    ASSERT_EQ(second.size(), 272u);
    for (const Bytes* payload : {&first, &second}) {
        EXPECT_EQ(slice(*payload, 0, 100), image);
        // The random fill must leave these bytes alone, since a reader depends on them.
        EXPECT_EQ(slice(*payload, 256, 12), slice(plain, 256, 12));  // checksum, length, "ABC" and its zero
    }
    // 156 padding bytes and 4 filler bytes drawn afresh: equal only by a vanishing chance.
    EXPECT_NE(slice(first, 100, 156), slice(second, 100, 156));
    // The name field starts at 264 and "ABC" with its zero takes four bytes, so the filler is 268
    // to 271.
    EXPECT_NE(slice(first, 268, 4), slice(second, 268, 4));
}

TEST(ServerRaw, Refusals) {
    auto empty = stvcc::buildServerRaw({}, {"ABC", PayloadFill::Deterministic});
    ASSERT_FALSE(empty.isOk());
    EXPECT_EQ(empty.error(), "cannot build a server payload from an empty algorithm");
    auto unnamed = stvcc::buildServerRaw(imageOf(4), {"", PayloadFill::Deterministic});
    ASSERT_FALSE(unnamed.isOk());
    EXPECT_EQ(unnamed.error(), "algorithm name is required for a server payload");
}

TEST(ServerEnc, DecipheredBlockByBlockItIsTheRawPayload) {
    // 600 bytes are padded to 768, and the trailer makes 784, which is 49 blocks of 16. Offsets 0
    // and 512 both lie inside the image, so the two plain blocks compared below are equal.
    Bytes image(600, 0x5A);  // equal blocks throughout the image
    const Bytes raw = buildRaw(image, "ALG");
    const auto key = sampleKey();
    auto result = stvcc::encryptServerPayload(raw, key.data());
    ASSERT_TRUE(result.isOk()) << result.error();
    Bytes encrypted = result.value();
    ASSERT_EQ(encrypted.size(), raw.size());
    EXPECT_NE(encrypted, raw);
    // No chaining: equal plain blocks give equal cipher blocks wherever they stand.
    EXPECT_EQ(slice(encrypted, 0, 16), slice(encrypted, 512, 16));
    for (std::size_t offset = 0; offset < encrypted.size(); offset += 16) {
        // Deciphers one 16-byte block in place. No state is carried from block to block, so the
        // loop could visit them in any order.
        xtea3_decrypt(encrypted.data() + offset, key.data());
    }
    EXPECT_EQ(encrypted, raw);
}

TEST(ServerEnc, Refusals) {
    const auto key = sampleKey();
    const std::array<std::uint8_t, 32> zero{};
    const std::string sizeMessage = "server payload size must be a non-zero multiple of 16 bytes";
    struct Row {
        const char* name;
        Bytes payload;
        // Points into an array owned by the test, or is null. The row does not keep the key alive.
        const std::uint8_t* key;
        std::string message;
    };
    // One input is wrong per row. The key rows use a valid 16-byte payload and the size rows a
    // usable key, so the message can only come from the check being tested.
    const Row rows[] = {
        {"no key", Bytes(16, 1), nullptr, "no script key supplied for encryption"},
        {"zero key", Bytes(16, 1), zero.data(),
         "script key is the all-zero placeholder; an encrypted payload built with it cannot be read by any device"},
        {"empty payload", {}, key.data(), sizeMessage},
        {"15 bytes", Bytes(15, 1), key.data(), sizeMessage},
        {"17 bytes", Bytes(17, 1), key.data(), sizeMessage},
    };
    for (const Row& row : rows) {
        auto result = stvcc::encryptServerPayload(row.payload, row.key);
        ASSERT_FALSE(result.isOk()) << row.name;
        EXPECT_EQ(result.error(), row.message) << row.name;
    }
}

}  // namespace
