// The header's checksums, UUID slots and text slots.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "qorcc/usecases/ArtifactHeaderFields.h"

namespace {

using namespace qorcc::usecases;

// Checks the helpers that fill an artifact's header: the payload's CRC-32 and SHA-256, the parsing
// of UUID text into 16 bytes and the copying of text into fixed, zero-padded slots. This converter
// turns literals into the byte vectors the two checksum calls take. The UUID and text cases run
// over tables, and their slots start with known contents, so that what a call wrote can be told
// from what was there before.
std::vector<std::uint8_t> bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

// The usual (zlib) CRC-32 of a few well-known inputs, written out independently.
TEST(ArtifactHeaderFields, CrcIsTheRegisterWithoutFinalInversion) {
    // With no input the register still holds its starting value, all ones. For "abc" it holds
    // 0xCADBBE3D, and inverting that gives the usual 0x352441C2.
    EXPECT_EQ(payloadCrc32({}), 0xFFFFFFFFu);
    EXPECT_EQ(payloadCrc32(bytes("abc")), 0xCADBBE3Du);
    EXPECT_EQ(~payloadCrc32(bytes("abc")), 0x352441C2u);
    EXPECT_EQ(~payloadCrc32(bytes("123456789")), 0xCBF43926u);
    EXPECT_EQ(~payloadCrc32(bytes("The quick brown fox jumps over the lazy dog")), 0x414FA339u);
}

TEST(ArtifactHeaderFields, Sha256OfThePayload) {
    const std::vector<std::uint8_t> digest = payloadSha256(bytes("abc"));
    ASSERT_EQ(digest.size(), 32u);
    EXPECT_EQ(digest[0], 0xBA);
    EXPECT_EQ(digest[1], 0x78);
    EXPECT_EQ(digest[31], 0xAD);
}

TEST(ArtifactHeaderFields, UuidTextsInCanonicalFormOnly) {
    std::array<std::uint8_t, 16> upper{}, lower{};
    ASSERT_TRUE(parseUuidHex("5F0C2A8E-7D41-4B9A-9C3E-2B8F6D1E4A70", upper));
    ASSERT_TRUE(parseUuidHex("5f0c2a8e-7d41-4b9a-9c3e-2b8f6d1e4a70", lower));
    EXPECT_EQ(upper, lower);
    // Byte order is the order of the hex pairs: no swapping of the first groups.
    EXPECT_EQ(upper[0], 0x5F);
    EXPECT_EQ(upper[3], 0x8E);
    EXPECT_EQ(upper[4], 0x7D);
    EXPECT_EQ(upper[15], 0x70);
    std::array<std::uint8_t, 16> nil{};
    // Filled with 0xEE first, so the zeros found afterwards must have been written by the parser.
    // The nil UUID is accepted like any other.
    nil.fill(0xEE);
    EXPECT_TRUE(parseUuidHex("00000000-0000-0000-0000-000000000000", nil));
    EXPECT_EQ(nil, (std::array<std::uint8_t, 16>{}));

    // Among these, the moved dash and the leading space keep the length at 36, so a length check
    // alone would let them through.
    for (const char* bad : {"{5f0c2a8e-7d41-4b9a-9c3e-2b8f6d1e4a70}", "5f0c2a8e-7d41-4b9a-9c3e-2b8f6d1e4a7",
                            "5f0c2a8e-7d41-4b9a-9c3e-2b8f6d1e4a700", "5f0c2a8e7-d41-4b9a-9c3e-2b8f6d1e4a70",
                            "5f0c2a8e-7d41-4b9a-9c3e-2b8f6d1e4a7g", "5f0c2a8e7d414b9a9c3e2b8f6d1e4a70", "",
                            " 5f0c2a8e-7d41-4b9a-9c3e-2b8f6d1e4a7"}) {
        std::array<std::uint8_t, 16> slot{};
        EXPECT_FALSE(parseUuidHex(bad, slot)) << bad;
        // A rejected text leaves the slot at zero, with no half-parsed bytes in it.
        EXPECT_EQ(slot, (std::array<std::uint8_t, 16>{})) << bad;
    }
}

// One byte of each slot is kept for the closing NUL. With 126 letters and a two-byte character,
// 127 bytes would fit but split the character, so 126 are kept.
TEST(ArtifactHeaderFields, TextSlotsCutBetweenCharacters) {
    struct Row {
        const char* name;
        std::string text;
        std::size_t slot;
        std::size_t kept;
        bool cut;
    } rows[] = {
        {"127 ascii into 128", std::string(127, 'a'), 128, 127, false},
        {"128 ascii into 128", std::string(128, 'a'), 128, 127, true},
        {"two-byte character across the end", std::string(126, 'a') + "\xD0\x96", 128, 126, true},
        {"three-byte character across the end", std::string(125, 'a') + "\xE2\x82\xAC", 128, 125, true},
        {"five bytes into 12", "1.2.3", 12, 5, false},
        {"eleven bytes into 12", "10.20.30.40", 12, 11, false},
        {"twelve bytes into 12", "10.20.30.400", 12, 11, true},
        {"empty", "", 12, 0, false},
    };
    for (const Row& row : rows) {
        // The filler makes the padding check below meaningful: a byte that padString left alone
        // would still read 'X'.
        std::vector<char> slot(row.slot, 'X');
        EXPECT_EQ(padString(row.text, slot), row.cut) << row.name;
        EXPECT_EQ(std::string(slot.data(), row.kept), row.text.substr(0, row.kept)) << row.name;
        for (std::size_t at = row.kept; at < row.slot; ++at) ASSERT_EQ(slot[at], '\0') << row.name << " at " << at;
    }
}

}  // namespace
